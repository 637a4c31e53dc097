// What only libcurl's client does: trust comes from the CA file the environment names, so a
// file without the test CA leaves the bucket unreachable.

#include "src/net/release_client.h"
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

    const auto fetched = fetch_release(*untrusting, "pc-module");
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), kServerUnreachable);
}

} // namespace
} // namespace velmora
