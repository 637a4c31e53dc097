// What only libcurl's client does: trust comes from the CA file the environment names, so a
// file without the test CA leaves the bucket unreachable; a request beside a download opens a
// connection of its own, which resumes the TLS session of the first.

#include "src/net/release_client.h"
#include "tests/support/local_bucket.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <string>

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

    const auto fetched = fetch_release(*untrusting, "pc-module");
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), kServerUnreachable);
}

TEST(CurlHttpClient, ASecondConnectionResumesTheFirstOnesTlsSession) {
    testing::TempFolder folder;
    testing::LocalBucket bucket{folder.path()};
    auto client = make_http_client({launcher_user_agent(), bucket.environment()});
    bucket.put("/pc-module/Hub.zip", std::string(100'000, 'x'));
    bucket.fault("/pc-module/Hub.zip", {{"piece", 1000}, {"interval", 0.5}});
    const std::string address = "https://releases.velmora.example/pc-module/Hub.zip";

    auto busy = client->get({address, {}, 20s}); // its connection stays busy with the body
    ASSERT_TRUE(busy) << busy.error().text;
    bucket.fault("/pc-module/Hub.zip", nlohmann::json::object());
    auto second = client->get({address, {}, 20s});
    ASSERT_TRUE(second) << second.error().text;

    const auto connections = bucket.connections();
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_FALSE(connections[0]["resumed"]);
    EXPECT_TRUE(connections[1]["resumed"]);
}

} // namespace
} // namespace velmora
