#include "src/net/release_client.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ManifestAddress, CarriesTheWholeSecondsSince1970) {
    using namespace std::chrono;
    const system_clock::time_point noon_new_year{seconds(1735732800) + milliseconds(999)};
    EXPECT_EQ(manifest_address("https://releases.velmora.example", "pc-module", noon_new_year),
              "https://releases.velmora.example/pc-module/latest.json?t=1735732800");
    EXPECT_EQ(
        manifest_address("https://b.example", "launcher", system_clock::time_point{seconds(-5)}),
        "https://b.example/launcher/latest.json?t=0");
    EXPECT_EQ(signature_address("https://releases.velmora.example", "pc-module", noon_new_year),
              "https://releases.velmora.example/pc-module/latest.json.sig?t=1735732800");
}

} // namespace
} // namespace velmora
