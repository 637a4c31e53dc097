// The real waits of the release client, waited for in full: the 20 seconds of a manifest fetch,
// the 60 seconds for one piece of a download or for the answer to its request, and the 15 seconds
// of connecting (TLS handshake included). Run by the "slow" lane only.

#include "src/net/package_download.h"
#include "tests/net/bucket_client.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SlowWaits, AManifestAnsweredAfter30SecondsIsUnreachableAfter20) {
    testing::TempFolder folder;
    testing::LocalBucket bucket(folder.path());
    auto client = make_http_client({launcher_user_agent(), bucket.environment()});
    bucket.put("/pc-module/latest.json", "{}");
    bucket.fault("/pc-module/latest.json", {{"delay", 30}});
    const auto start = Clock::now();
    const auto fetched = fetch_release(*client, "pc-module");
    const auto waited = Clock::now() - start;
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), kServerUnreachable);
    EXPECT_GE(waited, 19s);
    EXPECT_LT(waited, 27s); // well before the answer; the machine may be busy
}

TEST(SlowWaits, APauseOfMoreThan60SecondsInterruptsTheDownload) {
    testing::TempFolder folder;
    testing::LocalBucket bucket(folder.path());
    auto client = make_http_client({launcher_user_agent(), bucket.environment()});
    const std::string bytes(1 << 20, 'p');
    const Release release = testing::publish_package(bucket, "/pc-module/Hub.zip", bytes);
    bucket.fault("/pc-module/Hub.zip", {{"piece", 65536}, {"pause_after", 65536}, {"pause", 75}});
    NoProgress progress;
    CancelFlag cancel{false};
    const auto downloads = folder / "downloads";

    const auto start = Clock::now();
    const auto result = download_package(*client, DownloadTarget{downloads, "gaming-hub", progress},
                                         release, cancel);
    const auto waited = Clock::now() - start;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, kDownloadInterrupted);
    EXPECT_FALSE(std::filesystem::exists(downloads / "Hub.zip.part"));
    EXPECT_GE(waited, 59s);
    EXPECT_LT(waited, 70s); // well before the pause ends
}

// A download from `host` with the bucket's fault `rule`: how it ended and how long that took.
std::pair<std::expected<std::filesystem::path, DownloadError>, Clock::duration>
download_from(const std::string& host, const nlohmann::json& rule) {
    testing::TempFolder folder;
    testing::LocalBucket bucket(folder.path());
    auto client = make_http_client({launcher_user_agent(), bucket.environment()});
    const std::string bytes(1 << 16, 'p');
    Release release = testing::publish_package(bucket, "/pc-module/Hub.zip", bytes);
    release.download_url = "https://" + host + "/pc-module/Hub.zip";
    bucket.fault("/pc-module/Hub.zip", rule);
    NoProgress progress;
    CancelFlag cancel{false};
    const auto start = Clock::now();
    auto result = download_package(
        *client, DownloadTarget{folder / "downloads", "gaming-hub", progress}, release, cancel);
    return {std::move(result), Clock::now() - start};
}

TEST(SlowWaits, AnAnswerThatNeverCompletesInterruptsTheDownloadAfter60Seconds) {
    // About 100 bytes of status line and headers, one a second.
    for (const nlohmann::json& rule :
         {nlohmann::json{{"header_interval", 1}},
          nlohmann::json{{"continues", 100}, {"continue_interval", 1}}}) {
        const auto [result, waited] = download_from("releases.velmora.example", rule);
        ASSERT_FALSE(result) << rule.dump();
        EXPECT_EQ(result.error().text, kDownloadInterrupted) << rule.dump();
        EXPECT_GE(waited, 59s) << rule.dump();
        EXPECT_LT(waited, 75s) << rule.dump();
    }
}

TEST(SlowWaits, AStalledTlsHandshakeInterruptsTheDownloadAfter15Seconds) {
    const auto [result, waited] = download_from("stalled.velmora.example", {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, kDownloadInterrupted);
    EXPECT_GE(waited, 14s);
    EXPECT_LT(waited, 35s); // bounded, with room for a busy machine
}

} // namespace
} // namespace velmora
