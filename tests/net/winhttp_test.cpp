// What only the WinHTTP client does, against the local bucket under Wine. Everything the clients
// share runs from http_client_test.cpp, download_package_test.cpp and fetch_release_test.cpp.

#include "src/net/package_download.h"
#include "tests/net/bucket_client.h"
#include "tests/support/fake_environment.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

class WinHttpTest : public testing::BucketClientTest {
protected:
    NoProgress progress;
    CancelFlag cancel{false};

    std::expected<std::filesystem::path, DownloadError> download(const Release& release) {
        return download_package(
            *client, DownloadTarget{folder / "downloads", "gaming-hub", progress}, release, cancel);
    }

    Release publish(const std::string& bytes) {
        return testing::publish_package(bucket, "/pc-module/Hub.zip", bytes);
    }
};

// WinHTTP speaks to HTTP proxies only: a SOCKS proxy is refused before anything is sent to it.
TEST_F(WinHttpTest, RefusesAProxyItCannotSpeakTo) {
    bucket.put("/pc-module/latest.json", "{}");
    auto through = make_http_client(
        {launcher_user_agent(),
         testing::fake_environment(
             {{"HTTPS_PROXY", "socks5://user:pw@127.0.0.1:" + std::to_string(bucket.port())}})});
    auto response =
        through->get({"https://releases.velmora.example/pc-module/latest.json", {}, 20s});
    EXPECT_FALSE(response && (*response)->status() == 200);
    EXPECT_TRUE(bucket.requests().empty()) << bucket.requests().dump();
}

// The Windows code of a refused file, as the sentence shows it.
TEST_F(WinHttpTest, APartialFileThatCannotBeCreatedGivesAccessDenied) {
    const Release release = publish("package");
    // A folder where the partial file belongs: opening it for writing is refused with 5.
    std::filesystem::create_directories(folder / "downloads" / "Hub.zip.part");
    const auto result = download(release);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, DownloadErrorKind::not_saved);
    EXPECT_TRUE(result.error().text.starts_with("The download could not be saved to disk ("))
        << result.error().text;
    EXPECT_TRUE(result.error().text.ends_with(" (os error 5)).")) << result.error().text;
}

// On Linux the slow lane waits out the 15 s connect limit; this is the Windows lane's run of it.
TEST_F(WinHttpTest, TheConnectLimitCoversAStalledTlsHandshake) {
    Release release = publish("package");
    release.download_url = "https://stalled.velmora.example/pc-module/Hub.zip";
    const auto start = std::chrono::steady_clock::now();
    const auto result = download(release);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, kDownloadInterrupted);
    EXPECT_GE(waited, 14s);
    EXPECT_LT(waited, 40s) << "the handshake never ends: only the connect limit stops it";
}

} // namespace
} // namespace velmora
