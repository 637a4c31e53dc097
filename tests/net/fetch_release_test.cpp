// fetch_release against the local bucket, reached as releases.velmora.example through its proxy.

#include "core/system/target_platform.h"
#include "tests/net/bucket_client.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// As long as a SHA-256 in hex, and "b" is a hex digit, so the manifest passes validation.
const std::string kHash(64, 'b');

// A valid manifest for pc-module; `version` is where tests put text of their own.
std::string manifest(const std::string& version = "2.0.0",
                     const std::string& released_at = "2025-01-01") {
    // The arguments go in unescaped, so tests can place raw bytes in the text; a quote or
    // backslash would break the JSON. The platform key is that of the build under test, so the
    // entry is found wherever the tests run.
    return R"({"version":")" + version + R"(","released_at":")" + released_at +
           R"(","platforms":{")" + std::string(kTargetPlatform.key) +
           R"(":{"url":"https://releases.velmora.example/pc-module/Hub.zip","size_bytes":1234,"sha256":")" +
           kHash + R"("}}})";
}

// Every test gets its own folder, bucket and client, so files and faults set in one do not reach
// the next.
class FetchReleaseTest : public testing::BucketClientTest {};

TEST_F(FetchReleaseTest, ReadsAndValidatesTheManifestWithAFreshAddress) {
    bucket.put("/pc-module/latest.json", manifest());
    const auto before = std::chrono::system_clock::now();
    const auto fetched = fetch_release(*client, "pc-module");
    // The result has two layers: the outer one holds an error sentence on failure, the inner one
    // is empty when nothing is published. Both are checked before the release is read.
    ASSERT_TRUE(fetched) << fetched.error();
    ASSERT_TRUE(*fetched);
    EXPECT_EQ((*fetched)->version, "2.0.0");
    EXPECT_EQ((*fetched)->download_url, "https://releases.velmora.example/pc-module/Hub.zip");
    EXPECT_EQ((*fetched)->size_bytes, 1234u);

    const auto seen = bucket.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["path"], "/pc-module/latest.json");
    // The query is "t=" followed by the time in Unix seconds; substr(2) leaves the number. As it
    // changes with time, a cache on the way does not take the request for an earlier one.
    const long long stamp = std::stoll(seen[0]["query"].get<std::string>().substr(2));
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
    EXPECT_EQ(seen[0]["query"].get<std::string>().substr(0, 2), "t=");
    // The time was taken before the request and cut to whole seconds, so the stamp cannot be
    // smaller. The 5 s above it leave room for a slow run.
    EXPECT_GE(stamp, now);
    EXPECT_LE(stamp, now + 5);
    EXPECT_EQ(seen[0]["headers"]["cache-control"], "no-cache");
}

TEST_F(FetchReleaseTest, NotFoundIsNotPublishedAndOtherStatusesAreSentences) {
    // Nothing was put in the bucket for this name, so it answers 404. That is a success with an
    // empty release, not an error.
    const auto missing = fetch_release(*client, "tavelle-engine");
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(*missing);

    // 304 is among them because it brings no manifest to read. Each fault replaces the one before
    // it on the same path.
    for (const int status : {500, 503, 403, 304}) {
        bucket.fault("/pc-module/latest.json", {{"status", status}});
        const auto fetched = fetch_release(*client, "pc-module");
        ASSERT_FALSE(fetched);
        EXPECT_EQ(fetched.error(),
                  "The download server answered with status " + std::to_string(status) + ".");
    }
}

TEST_F(FetchReleaseTest, FollowsTenRedirectsAndTreatsElevenAsUnreachable) {
    bucket.put("/pc-module/latest.json", manifest());
    bucket.fault("/pc-module/latest.json", {{"redirects", 10}});
    const auto ten = fetch_release(*client, "pc-module");
    ASSERT_TRUE(ten) << ten.error();
    EXPECT_TRUE(*ten);

    // One redirect past the limit. The manifest is still in place, so the count alone makes the
    // difference, and the error is the one for no answer, not a status sentence.
    bucket.fault("/pc-module/latest.json", {{"redirects", 11}});
    const auto eleven = fetch_release(*client, "pc-module");
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error(), kServerUnreachable);
}

// An untrusted certificate is the same: see http_client_posix_test.cpp.
TEST_F(FetchReleaseTest, NoAnswerIsUnreachable) {
    // The bucket is running, but this client is sent to a proxy on a local port where nothing is
    // expected to listen, so the connection is refused at once instead of waiting for a timeout.
    auto closed = make_http_client(
        {launcher_user_agent(), bucket.environment({{"HTTPS_PROXY", "http://127.0.0.1:1"}})});
    const auto fetched = fetch_release(*closed, "pc-module");
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), kServerUnreachable);
}

TEST_F(FetchReleaseTest, TextUpTo65536BytesIsParsedAndLongerTextIsRefused) {
    const std::string text = manifest();
    // Spaces after the JSON are valid, so the body can be padded to exactly the limit and still
    // parse.
    bucket.put("/pc-module/latest.json", text + std::string(65'536 - text.size(), ' '));
    const auto exact = fetch_release(*client, "pc-module");
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_TRUE(*exact);

    // One byte more. The JSON is as valid as before, so only the length can be the reason for the
    // refusal.
    bucket.put("/pc-module/latest.json", text + std::string(65'537 - text.size(), ' '));
    const auto longer = fetch_release(*client, "pc-module");
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error(), kReleaseUnreadable);

    // Far beyond what could decode to 65,536 bytes: refused without holding it all.
    bucket.put("/pc-module/latest.json", text + std::string(std::size_t{20} * 1024 * 1024, ' '));
    const auto huge = fetch_release(*client, "pc-module");
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error(), kReleaseUnreadable);
}

TEST_F(FetchReleaseTest, TheLimitIsOnTheDecodedText) {
    // 40,000 bytes of UTF-16 decode to 20,000 bytes of text: within the limit.
    const std::string text = manifest() + std::string(20'000 - manifest().size(), ' ');
    // The byte order mark of little-endian UTF-16. The text is ASCII, so each character becomes
    // its own byte followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (const char c : text) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    bucket.put("/pc-module/latest.json", utf16);
    const auto fetched = fetch_release(*client, "pc-module");
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_TRUE(*fetched);
}

TEST_F(FetchReleaseTest, DecodesByCharsetAndRepairsMalformedText) {
    // released_at in windows-1252: "caf\xE9" becomes "café".
    bucket.put("/pc-module/latest.json", manifest("2.0.0", "caf\xE9"));
    bucket.fault("/pc-module/latest.json",
                 {{"content_type", "application/json; charset=windows-1252"}});
    const auto latin = fetch_release(*client, "pc-module");
    ASSERT_TRUE(latin && *latin);
    EXPECT_EQ((*latin)->released_at, "caf\xC3\xA9");

    // The same bytes without a charset are malformed UTF-8: the byte becomes U+FFFD.
    bucket.fault("/pc-module/latest.json", nlohmann::json::object());
    // The empty fault set above takes the charset away again, while the manifest in the bucket
    // stays the same.
    const auto repaired = fetch_release(*client, "pc-module");
    ASSERT_TRUE(repaired && *repaired);
    // In UTF-8 the byte E9 opens a three-byte sequence, but a quote follows it. Only E9 is
    // replaced and the quote is kept; if it were swallowed, the JSON string would not end there.
    EXPECT_EQ((*repaired)->released_at, "caf\xEF\xBF\xBD");

    // released_at in Shift_JIS: the two bytes of each character make one.
    bucket.put("/pc-module/latest.json", manifest("2.0.0", "\x93\xFA\x96\x7B"));
    // The second byte of the last character, 7B, is "{" in ASCII, so the text has to be decoded
    // before it is parsed as JSON.
    bucket.fault("/pc-module/latest.json",
                 {{"content_type", "application/json; charset=Shift_JIS"}});
    const auto japanese = fetch_release(*client, "pc-module");
    ASSERT_TRUE(japanese && *japanese);
    EXPECT_EQ((*japanese)->released_at, "\xE6\x97\xA5\xE6\x9C\xAC"); // 日本

    // A charset browsers refuse to read turns the body into one U+FFFD, which is no JSON.
    bucket.fault("/pc-module/latest.json",
                 {{"content_type", "application/json; charset=iso-2022-kr"}});
    // The bucket still holds the Shift_JIS manifest; only the declared charset has changed. The
    // parser stops at the very first character, hence column 1.
    const auto refused = fetch_release(*client, "pc-module");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The release information failed a safety check: release manifest "
                               "could not be read: expected value at line 1 column 1.");
}

TEST_F(FetchReleaseTest, AManifestThatFailsValidationGivesTheSafetySentence) {
    // This is well-formed JSON with a version that is not accepted, so the sentence ends with the
    // name of the field.
    bucket.put("/pc-module/latest.json", manifest("_bad"));
    const auto rejected = fetch_release(*client, "pc-module");
    ASSERT_FALSE(rejected);
    EXPECT_EQ(
        rejected.error(),
        "The release information failed a safety check: release manifest was rejected: version.");

    // This JSON breaks off after the colon, so parsing itself fails. Only the start of the
    // sentence is compared, since the parser's own words follow it.
    bucket.put("/pc-module/latest.json", "{\"version\": ");
    const auto unreadable = fetch_release(*client, "pc-module");
    ASSERT_FALSE(unreadable);
    EXPECT_TRUE(unreadable.error().starts_with(
        "The release information failed a safety check: release manifest could not be read: "))
        << unreadable.error();
}

TEST_F(FetchReleaseTest, ABodyThatBreaksOffCannotBeRead) {
    bucket.put("/pc-module/latest.json", manifest() + std::string(10'000, ' '));
    // The manifest alone is longer than 100 bytes, so the break falls inside the JSON.
    bucket.fault("/pc-module/latest.json", {{"drop_after", 100}});
    const auto fetched = fetch_release(*client, "pc-module");
    ASSERT_FALSE(fetched);
    // The server had begun to answer, so it is not called unreachable; and the part that arrived
    // is not judged as a manifest, which would give the safety sentence.
    EXPECT_EQ(fetched.error(), kReleaseUnreadable);
}

} // namespace
} // namespace velmora
