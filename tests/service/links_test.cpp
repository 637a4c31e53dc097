/*
 * Compares link_address with a table of expected addresses, then checks that near-miss keys give
 * none. The table is built from kSiteUrl and kAccountUrl, so it also fits builds that set other
 * sites.
 */
#include "core/version.h"
#include "src/service/links.h"

#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

// Nothing is inserted between the two parts, so `path` must bring its own leading slash.
std::string site(std::string_view path) {
    return std::string(kSiteUrl) + std::string(path);
}

TEST(Links, EveryKeyOpensItsPageOnItsSite) {
    const std::pair<std::string_view, std::string> cases[] = {
        {"website", site("/")},       {"download", site("/download/")},
        {"engine", site("/engine/")}, {"zerith", site("/zerith/")},
        {"hub", site("/hub/")},       {"changelog", site("/changelog/")},
        {"legal", site("/legal/")},   {"account", std::string(kAccountUrl) + "/"},
    };
    for (const auto& [key, address] : cases)
        EXPECT_EQ(link_address(key), address) << key;
    // The loop cannot notice a link that has no row above; comparing the counts does.
    EXPECT_EQ(links().size(), std::size(cases));
}

TEST(Links, DefaultBuildsPointAtTheReservedExampleDomain) {
    for (const auto& link : links())
        EXPECT_TRUE(link_address(link.key)->starts_with("https://")) << link.key;
    // With another site configured, only the https check above applies.
    if (kSiteUrl == "https://velmora.example") {
        EXPECT_EQ(link_address("zerith"), "https://velmora.example/zerith/");
    }
    if (kAccountUrl == "https://account.velmora.example") {
        EXPECT_EQ(link_address("account"), "https://account.velmora.example/");
    }
}

TEST(Links, KeysAreComparedExactly) {
    // A lookup that trimmed spaces or ignored case would wrongly accept some of these.
    for (std::string_view key : {"Website", "ACCOUNT", "", "website ", " hub", "help", "zerith/"})
        EXPECT_EQ(link_address(key), std::nullopt) << '"' << key << '"';
}

} // namespace
} // namespace velmora
