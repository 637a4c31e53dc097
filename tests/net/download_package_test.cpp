// download_package against the local bucket: what it returns, which events it sends and what it
// leaves in the downloads folder.

#include "src/net/package_download.h"
#include "tests/net/bucket_client.h"
#include "tests/net/client_quirks.h"
#include "tests/support/file_text.h"
#include "tests/support/recording_sink.h"
#include "tests/support/regex_matcher.h"

#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using velmora::testing::read_file;

// Gives the same bytes for the same size, so the digest is repeatable. Each byte is the low eight
// bits of a shifted product: byte 1 is 7919 >> 3 = 989, kept as 0xDD. The pattern repeats every
// 2048 bytes.
std::string package_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

// Starts each test with a package already published and a release that describes it. The base
// class builds the folder, the bucket and the client first, and the initializers below rely on
// that.
class DownloadPackageTest : public testing::BucketClientTest {
protected:
    testing::RecordingSink sink;
    CancelFlag cancel{false};
    // Only a path: nothing creates the folder here, so a test that plants a file in it must create
    // it first.
    fs::path downloads = folder / "data" / "downloads";
    // 3 MiB and 17 bytes, 3145745 in all, so the body does not divide evenly into pieces of a
    // power of two.
    std::string bytes = package_bytes(3 * 1024 * 1024 + 17);
    // Must stay below `bytes`: members are initialized in the order they are declared, and
    // publishing reads the content at once.
    Release release = publish("/pc-module/Hub.zip", bytes);

    Release publish(const std::string& path, const std::string& content) {
        return testing::publish_package(bucket, path, content);
    }

    // Uses `release`, `client` and `cancel` as they stand at the call, so a test changes those
    // members first and then downloads.
    std::expected<fs::path, DownloadError> download() {
        return download_package(*client, DownloadTarget{downloads, "gaming-hub", sink}, release,
                                cancel);
    }

    fs::path final_file() const { return downloads / release.file_name; }
    fs::path partial_file() const { return downloads / (release.file_name + ".part"); }
    std::size_t requests_for(const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : bucket.requests())
            count += request["path"] == path;
        return count;
    }

    // For failures that must leave nothing behind, neither the partial nor the final file. The
    // ASSERT leaves only this helper, so the calling test goes on after a failure here.
    void expect_failure(std::string_view sentence) {
        const auto result = download();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text, sentence);
        EXPECT_FALSE(fs::exists(partial_file()));
        EXPECT_FALSE(fs::exists(final_file()));
    }
};

TEST_F(DownloadPackageTest, StreamsVerifiesAndRenamesWithThrottledProgress) {
    bucket.fault("/pc-module/Hub.zip", {{"piece", 512 * 1024}, {"interval", 0.05}});
    const auto start = std::chrono::steady_clock::now();
    const auto result = download();
    // Measured around the whole call, so it covers every report. A download of 300 ms would allow
    // 300 / 120 = 2 events, plus the first and the last: 4.
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(*result, final_file());
    EXPECT_EQ(read_file(final_file()), bytes);
    EXPECT_FALSE(fs::exists(partial_file()));

    ASSERT_GE(sink.reports().size(), 2u);
    EXPECT_EQ(sink.reports().front().id, "gaming-hub");
    EXPECT_EQ(sink.reports().front().phase, InstallPhase::downloading);
    EXPECT_EQ(sink.reports().back(), (InstallProgress{"gaming-hub", InstallPhase::downloading,
                                                      bytes.size(), bytes.size()}));
    // Strictly growing, so the closing report may not repeat a count that was already sent.
    for (std::size_t i = 1; i < sink.reports().size(); ++i) {
        EXPECT_GT(sink.reports()[i].received, sink.reports()[i - 1].received);
        EXPECT_EQ(sink.reports()[i].total, bytes.size());
    }
    // At most one event per 120 ms besides the first and the last, however the client cuts
    // the body into pieces and however long the download took.
    EXPECT_LE(sink.reports().size(), static_cast<std::size_t>(took / 120ms) + 2);
}

TEST_F(DownloadPackageTest, ReusesAVerifiedEarlierDownloadWithoutARequest) {
    std::filesystem::create_directories(downloads);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // download looks for them.
    std::ofstream(final_file(), std::ios::binary) << bytes;
    cancel = true; // a reused download completes even when cancelled
    const auto result = download();
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_THAT(sink.reports(), ElementsAre(InstallProgress{"gaming-hub", InstallPhase::downloading,
                                                            bytes.size(), bytes.size()}));
    EXPECT_EQ(requests_for("/pc-module/Hub.zip"), 0u);
}

TEST_F(DownloadPackageTest, ReplacesAMismatchingEarlierDownloadAndEmptiesAnOldPartialFile) {
    std::filesystem::create_directories(downloads);
    std::ofstream(final_file(), std::ios::binary) << "stale package";
    // 5 MiB, longer than the package: writing over it without emptying it would leave a tail of
    // old bytes behind the new ones.
    std::ofstream(partial_file(), std::ios::binary)
        << std::string(std::size_t{5} * 1024 * 1024, 'z');
    const auto result = download();
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(read_file(final_file()), bytes);
    EXPECT_FALSE(fs::exists(partial_file()));
    EXPECT_EQ(requests_for("/pc-module/Hub.zip"), 1u);
}

TEST_F(DownloadPackageTest, ServerFailuresAreInterruptions) {
    const nlohmann::json rules[] = {
        {{"status", 404}},
        {{"status", 500}},
        {{"drop_after", 1'000'000}}, // connection dropped midway
        {{"length_delta", 1}},       // one byte fewer than the server announced
    };
    // A failed round leaves no file, so the next rule cannot succeed by reusing an earlier
    // download.
    for (const auto& rule : rules) {
        bucket.fault("/pc-module/Hub.zip", rule);
        SCOPED_TRACE(rule.dump());
        expect_failure(kDownloadInterrupted);
    }
}

TEST_F(DownloadPackageTest, TheWrongBytesGiveTheChecksumSentence) {
    const nlohmann::json rules[] = {
        {{"extra_bytes", 1}},   // one byte more than the manifest says
        {{"missing_bytes", 1}}, // one byte fewer
    };
    for (const auto& rule : rules) {
        bucket.fault("/pc-module/Hub.zip", rule);
        SCOPED_TRACE(rule.dump());
        expect_failure(kChecksumMismatch);
    }
    // With the fault cleared the size is right again, so only the digest can differ.
    bucket.fault("/pc-module/Hub.zip", nlohmann::json::object());
    release.sha256 = std::string(64, 'a');
    expect_failure(kChecksumMismatch);
}

TEST_F(DownloadPackageTest, CancellingMidwayRemovesThePartialFile) {
    bucket.fault("/pc-module/Hub.zip", {{"piece", 256 * 1024}, {"interval", 0.05}});
    // Runs inside the download, at its first report. The single report expected below shows that
    // nothing is sent after the flag is set.
    sink.on_report = [&](const InstallProgress&) { cancel = true; };
    expect_failure(kDownloadCancelled);
    ASSERT_EQ(sink.reports().size(), 1u);
    EXPECT_LT(sink.reports()[0].received, bytes.size());
}

TEST_F(DownloadPackageTest, ACancelBeforeTheEndOfTheBodyIsNoticedStillCancels) {
    // The flag is set while the last piece is reported, before the end of the body is awaited.
    sink.on_report = [&](const InstallProgress& event) {
        if (event.received == event.total)
            cancel = true;
    };
    // The whole package has arrived with the right digest, yet the cancel wins and no final file
    // may appear.
    expect_failure(kDownloadCancelled);
    EXPECT_EQ(sink.reports().back().received, bytes.size());
}

TEST_F(DownloadPackageTest, ACancelRequestedBeforeTheRequestSendsNothing) {
    // Unlike the reuse test, no earlier download exists here, so the flag must stop the work
    // before the server is contacted.
    cancel = true;
    expect_failure(kDownloadCancelled);
    EXPECT_EQ(requests_for("/pc-module/Hub.zip"), 0u);
    EXPECT_TRUE(sink.reports().empty());
}

// Cancel works at every moment a server can hold a download: each server here stalls for 30 s
// or more, and the cancel must end the download long before that.
TEST_F(DownloadPackageTest, CancelEndsTheDownloadWhereverTheServerStalls) {
    struct StallCase {
        const char* what;
        nlohmann::json rule;
        // Only the TLS case replaces it: there the host makes the stall and the rule stays empty.
        std::string host = "releases.velmora.example";
    };
    const StallCase cases[] = {
        {"no answer at all", {{"delay", 30}}},
        {"headers one byte a second", {{"header_interval", 1}}},
        {"100 Continue again and again", {{"continues", 60}, {"continue_interval", 1}}},
        {"the body stops", {{"piece", 64 * 1024}, {"pause_after", 1}, {"pause", 30}}},
        {"the TLS handshake never ends", {}, "stalled.velmora.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bucket.fault("/pc-module/Hub.zip", c.rule);
        release.download_url = "https://" + c.host + "/pc-module/Hub.zip";
        // Still set from the previous case, and would end this one before its request.
        cancel = false;
        // The async policy forces a thread of its own; a deferred call would not start until
        // get().
        auto running = std::async(std::launch::async, [&] { return download(); });
        // Long enough for the download to be stuck in the server's stall.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto cancelled_at = std::chrono::steady_clock::now();
        cancel = true;
        // Shorter than what is left of a stall: of a 30 s delay about 28.5 s remain after the
        // sleep, so a download that ends in time was ended by the cancel and not by the server.
        ASSERT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "the cancel was not honoured";
        EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::seconds(20));
        const auto result = running.get();
        ASSERT_FALSE(result);
        // Where the client rejects interim answers, the request has failed before the cancel
        // comes, so the error is the interruption.
        const bool ends_at_once =
            c.rule.contains("continues") && testing::interim_answers_end_the_request();
        EXPECT_EQ(result.error().text, ends_at_once ? kDownloadInterrupted : kDownloadCancelled);
        EXPECT_FALSE(fs::exists(partial_file()));
        bucket.fault("/pc-module/Hub.zip", nlohmann::json::object());
    }
}

TEST_F(DownloadPackageTest, ARedirectAwayFromHttpsIsNeverFollowed) {
    // The bucket would serve the package over plain HTTP too, as the HTTP proxy of the client.
    client = make_http_client(
        {launcher_user_agent(), bucket.environment({{"HTTP_PROXY", bucket.proxy()}})});
    bucket.fault("/pc-module/Hub.zip",
                 {{"redirect_to", "http://releases.velmora.example/pc-module/Hub.zip"}});
    expect_failure(kDownloadInterrupted);
    // A followed redirect would reach the bucket through the HTTP proxy and be recorded here with
    // the scheme "http".
    for (const auto& request : bucket.requests())
        EXPECT_EQ(request["scheme"], "https") << request.dump();
}

TEST_F(DownloadPackageTest, AFolderThatCannotBeWrittenGivesTheNotSavedSentence) {
    // A file where the data folder should be: the downloads folder cannot be created.
    std::ofstream(folder / "data", std::ios::binary) << "in the way";
    // expect_failure compares one exact sentence, but this one carries the system's own message
    // and error number, hence the pattern.
    const auto result = download();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, DownloadErrorKind::not_saved);
    EXPECT_THAT(result.error().text,
                testing::FullyMatches(
                    R"(The download could not be saved to disk \(.+ \(os error \d+\)\)\.)"));
    // The folder is prepared before the server is asked, so a disk problem costs no transfer.
    EXPECT_EQ(requests_for("/pc-module/Hub.zip"), 0u);
}

TEST_F(DownloadPackageTest, APartialFileThatCannotBeCreatedGivesTheNotSavedSentence) {
    std::filesystem::create_directories(partial_file()); // a folder in its place
    const auto result = download();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, DownloadErrorKind::not_saved);
    EXPECT_THAT(result.error().text,
                testing::FullyMatches(
                    R"(The download could not be saved to disk \(.+ \(os error \d+\)\)\.)"));
    EXPECT_FALSE(fs::exists(final_file()));
}

TEST_F(DownloadPackageTest, AFailedRenameLeavesThePartialFile) {
    // A file cannot be renamed onto a folder, and the entry inside keeps a plain removal from
    // clearing the way.
    std::filesystem::create_directories(final_file() / "occupied"); // a non-empty folder
    const auto result = download();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, DownloadErrorKind::not_saved);
    // The partial file holds the complete package: the failure comes after the last byte was
    // written.
    EXPECT_EQ(read_file(partial_file()), bytes);
}

} // namespace
} // namespace velmora
