// What only libcurl's client does: trust comes from the CA file the environment names.

#include "src/net/http_client.h"
#include "tests/support/local_bucket.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(CurlHttpClient, RefusesTheBucketWhenTheTestCaIsNotTrusted) {
    testing::TempFolder folder;
    testing::LocalBucket bucket{folder.path()};
    auto untrusting = make_http_client(
        {launcher_user_agent(),
         bucket.environment({{"SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt"}})});
    auto response =
        untrusting->get({"https://releases.velmora.example/pc-module/latest.json", {}, 20s});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::no_answer);
}

} // namespace
} // namespace velmora
