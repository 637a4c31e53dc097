#include "src/net/proxy.h"
#include "tests/support/fake_environment.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::fake_environment;
using testing::Variables;

struct Case {
    const char* what;
    Variables environment;
    const char* url;
    std::optional<std::string> proxy; // the chosen proxy's url, or none
};

TEST(ChooseProxy, FollowsTheEnvironmentVariables) {
    const std::string bucket = "https://releases.velmora.example/pc-module/latest.json?t=1";
    const Case cases[] = {
        {"nothing set", {}, bucket.c_str(), std::nullopt},
        {"https proxy",
         {{"HTTPS_PROXY", "http://127.0.0.1:8080"}},
         bucket.c_str(),
         "http://127.0.0.1:8080"},
        {"lower case",
         {{"https_proxy", "http://10.0.0.1:3128"}},
         bucket.c_str(),
         "http://10.0.0.1:3128"},
        {"upper case wins",
         {{"HTTPS_PROXY", "http://a:1"}, {"https_proxy", "http://b:2"}},
         bucket.c_str(),
         "http://a:1"},
        {"empty upper falls back to lower",
         {{"HTTPS_PROXY", ""}, {"https_proxy", "http://b:2"}},
         bucket.c_str(),
         "http://b:2"},
        {"no scheme means http",
         {{"HTTPS_PROXY", "proxy.lan:3128"}},
         bucket.c_str(),
         "http://proxy.lan:3128"},
        {"all proxy",
         {{"ALL_PROXY", "socks5://127.0.0.1:1080"}},
         bucket.c_str(),
         "socks5://127.0.0.1:1080"},
        {"lower-case all proxy", {{"all_proxy", "http://c:3"}}, bucket.c_str(), "http://c:3"},
        {"scheme variable wins over all",
         {{"ALL_PROXY", "http://all:1"}, {"HTTPS_PROXY", "http://s:2"}},
         bucket.c_str(),
         "http://s:2"},
        {"http proxy is not for https",
         {{"HTTP_PROXY", "http://h:1"}},
         bucket.c_str(),
         std::nullopt},
        {"http proxy for http",
         {{"HTTP_PROXY", "http://h:1"}},
         "http://example.org/",
         "http://h:1"},
        {"http proxy ignored under CGI",
         {{"HTTP_PROXY", "http://evil:1"}, {"REQUEST_METHOD", "GET"}},
         "http://example.org/",
         std::nullopt},
        {"CGI falls back to all proxy",
         {{"HTTP_PROXY", "http://evil:1"}, {"ALL_PROXY", "http://all:1"}, {"REQUEST_METHOD", ""}},
         "http://example.org/",
         "http://all:1"},
        {"CGI leaves https alone",
         {{"HTTPS_PROXY", "http://s:2"}, {"REQUEST_METHOD", "POST"}},
         bucket.c_str(),
         "http://s:2"},
        {"no_proxy host",
         {{"HTTPS_PROXY", "http://s:2"}, {"NO_PROXY", "releases.velmora.example"}},
         bucket.c_str(),
         std::nullopt},
        {"no_proxy parent domain",
         {{"HTTPS_PROXY", "http://s:2"}, {"no_proxy", "velmora.example"}},
         bucket.c_str(),
         std::nullopt},
        {"no_proxy leading dot",
         {{"HTTPS_PROXY", "http://s:2"}, {"NO_PROXY", " .velmora.example , other"}},
         bucket.c_str(),
         std::nullopt},
        {"no_proxy star",
         {{"HTTPS_PROXY", "http://s:2"}, {"NO_PROXY", "*"}},
         bucket.c_str(),
         std::nullopt},
        {"no_proxy is not a substring match",
         {{"HTTPS_PROXY", "http://s:2"}, {"NO_PROXY", "mora.example"}},
         bucket.c_str(),
         "http://s:2"},
        {"no_proxy other host",
         {{"HTTPS_PROXY", "http://s:2"}, {"NO_PROXY", "localhost,127.0.0.1"}},
         bucket.c_str(),
         "http://s:2"},
        {"no_proxy address",
         {{"HTTPS_PROXY", "http://s:2"}, {"NO_PROXY", "127.0.0.1"}},
         "https://127.0.0.1:8443/x",
         std::nullopt},
        {"no_proxy range",
         {{"HTTPS_PROXY", "http://s:2"}, {"NO_PROXY", "10.0.0.0/8"}},
         "https://10.20.30.40/x",
         std::nullopt},
        {"outside the range",
         {{"HTTPS_PROXY", "http://s:2"}, {"NO_PROXY", "10.0.0.0/8"}},
         "https://11.0.0.1/x",
         "http://s:2"},
        {"host case and user info",
         {{"HTTPS_PROXY", "http://s:2"}, {"NO_PROXY", "releases.velmora.example"}},
         "HTTPS://user@Releases.Velmora.Example:443/x",
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto chosen = choose_proxy(fake_environment(c.environment), c.url);
        EXPECT_EQ(chosen ? std::optional(chosen->url) : std::nullopt, c.proxy) << c.what;
    }
}

TEST(ChooseProxy, GivesTheHostAndPortFormWinHttpTakes) {
    const auto chosen =
        choose_proxy(fake_environment({{"HTTPS_PROXY", "http://user:pw@127.0.0.1:41000/"}}),
                     "https://releases.velmora.example/x");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->authority, "127.0.0.1:41000");
}

TEST(NamedHttpProxy, KeepsHostPortAndCredentialsAndRefusesOtherSchemes) {
    struct NamedCase {
        const char* configured; // as HTTPS_PROXY holds it
        std::optional<NamedProxy> named;
    };
    const NamedCase cases[] = {
        {"http://127.0.0.1:3128", NamedProxy{"127.0.0.1:3128", "", ""}},
        {"127.0.0.1:3128", NamedProxy{"127.0.0.1:3128", "", ""}},
        {"HTTP://proxy.example:8080/", NamedProxy{"proxy.example:8080", "", ""}},
        {"http://proxy.example", NamedProxy{"proxy.example:1080", "", ""}},
        {"http://[::1]", NamedProxy{"[::1]:1080", "", ""}},
        {"http://[::1]:3128", NamedProxy{"[::1]:3128", "", ""}},
        {"http://user:pass@127.0.0.1:3128", NamedProxy{"127.0.0.1:3128", "user", "pass"}},
        {"http://user@127.0.0.1:3128", NamedProxy{"127.0.0.1:3128", "user", ""}},
        {"http://d%5Cu%40x:p%3Aw%@h:1", NamedProxy{"h:1", "d\\u@x", "p:w%"}},
        {"http://a@b:c@h:1", NamedProxy{"h:1", "a@b", "c"}},
        {"socks5://127.0.0.1:1080", std::nullopt},
        {"socks4a://127.0.0.1:1080", std::nullopt},
        {"https://proxy.example:443", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto chosen = choose_proxy(fake_environment({{"HTTPS_PROXY", c.configured}}),
                                         "https://releases.velmora.example/x");
        ASSERT_TRUE(chosen) << c.configured;
        EXPECT_EQ(named_http_proxy(*chosen), c.named) << c.configured;
    }
}

} // namespace
} // namespace velmora
