// velmora-release against the local bucket: verify downloads what the bucket serves with the
// launcher's client, and check says word for word what the launcher says about the same bytes.

#include "core/hashing/sha256.h"
#include "core/signing/key_text.h"
#include "core/signing/release_signature.h"
#include "core/system/target_platform.h"
#include "core/text/utf.h"
#include "core/version.h"
#include "src/net/package_download.h"
#include "src/net/release_client.h"
#include "tests/release_tool/tool_runner.h"
#include "tests/support/file_text.h"
#include "tests/support/local_bucket.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using release_tool::ExitStatus;
using testing::run_tool;

const std::string kBucket(kReleaseBaseUrl);

// Gives each test its own temporary folder and a bucket built on it, since GoogleTest makes a new
// fixture per test. Faults and files set up in one test therefore do not reach the next.
class ReleaseToolBucketTest : public ::testing::Test {
protected:
    // Must stay above bucket and scratch: members are built in this order and both take their path
    // from it. Destruction runs backwards, so the bucket goes before its folder does.
    testing::TempFolder folder;
    testing::LocalBucket bucket{folder.path()};
    std::filesystem::path scratch = folder / "scratch";

    // The folder has to exist before the first check, because is_empty throws on a path that is
    // absent.
    void SetUp() override { std::filesystem::create_directories(scratch); }

    // The environment decides where the tool's requests go, so a test can hand in one that leads
    // nowhere. With interrupted set, the run behaves as if Ctrl+C had come.
    testing::ToolRun verify(const std::string& bucket_folder, EnvironmentLookup environment,
                            bool interrupted = false) {
        return run_tool({"verify", "--folder", bucket_folder},
                        {std::move(environment), scratch, interrupted});
    }

    testing::ToolRun verify_with_keys(const std::string& keys) {
        return run_tool({"verify", "--folder", "pc-module", "--keys", keys},
                        {bucket.environment(), scratch, false});
    }

    // Serves `bytes` as the package and the manifest that `make` writes for them.
    std::string publish(const std::string& bytes) {
        // make reads the size and checksum from this file, and the same bytes go to the bucket
        // below, so a plain verify passes until a test changes one side.
        testing::write_file(folder / "Hub.zip", bytes);
        const auto made =
            run_tool({"make", "--folder", "pc-module", "--version", "2.0.0", "--package",
                      path_to_utf8(folder / "Hub.zip"), "--url", kBucket + "/pc-module/Hub.zip"});
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a string.
        EXPECT_EQ(made.status, ExitStatus::success) << made.err;
        bucket.put("/pc-module/Hub.zip", bytes);
        bucket.put("/pc-module/latest.json", made.out);
        return made.out;
    }

    bool scratch_is_empty() const { return std::filesystem::is_empty(scratch); }
};

TEST_F(ReleaseToolBucketTest, VerifyDownloadsAndChecksThePublishedPackage) {
    const std::string bytes(300'000, 'p');
    publish(bytes);
    const auto verified = verify("pc-module", bucket.environment());
    ASSERT_EQ(verified.status, ExitStatus::success) << verified.err;
    EXPECT_TRUE(verified.out.starts_with("manifest      " + kBucket +
                                         "/pc-module/latest.json\nversion       2.0.0\n"))
        << verified.out;
    EXPECT_NE(verified.out.find("sha256        " + sha256_hex(bytes) + "\n"), std::string::npos);
    EXPECT_NE(verified.out.find("downloaded    300000 bytes in "), std::string::npos);
    EXPECT_TRUE(verified.out.ends_with("verified      size and SHA-256 match the manifest\n"));
    EXPECT_TRUE(verified.err.ends_with("downloaded 100% (300000 of 300000 bytes)\n"))
        << verified.err;
    EXPECT_TRUE(scratch_is_empty());

    // The launcher's own requests: its agent, a fresh manifest address, then the package.
    const auto seen = bucket.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["path"], "/pc-module/latest.json");
    EXPECT_EQ(seen[0]["headers"]["user-agent"], launcher_user_agent());
    EXPECT_EQ(seen[0]["headers"]["cache-control"], "no-cache");
    EXPECT_EQ(seen[1]["path"], "/pc-module/Hub.zip");
}

// The steps share one bucket and build on each other: a changed package, then a package that
// answers 404, a folder with no manifest, a manifest that answers 503, and a proxy that cannot be
// reached. Reordering them changes which failure verify meets first.
TEST_F(ReleaseToolBucketTest, VerifyReportsTheLaunchersFailures) {
    publish("the package as made");
    // The manifest still describes the 19 bytes published above while the bucket now serves 33.
    // ends_with is used because progress text may come before the sentence.
    bucket.put("/pc-module/Hub.zip", "the package as made, then changed");
    const auto mismatch = verify("pc-module", bucket.environment());
    EXPECT_EQ(mismatch.status, ExitStatus::failed);
    EXPECT_TRUE(mismatch.err.ends_with(std::string(kChecksumMismatch) + "\n")) << mismatch.err;
    EXPECT_TRUE(scratch_is_empty());

    bucket.fault("/pc-module/Hub.zip", {{"status", 404}});
    const auto missing_package = verify("pc-module", bucket.environment());
    EXPECT_EQ(missing_package.status, ExitStatus::failed);
    EXPECT_EQ(missing_package.err, std::string(kDownloadInterrupted) + "\n");

    const auto unpublished = verify("tavelle-zerith", bucket.environment());
    EXPECT_EQ(unpublished.status, ExitStatus::failed);
    EXPECT_EQ(unpublished.err, "velmora-release verify: nothing is published in tavelle-zerith "
                               "(the bucket answered 404 for its latest.json)\n");

    // A 404 on the manifest means nothing is published, as above; another status is reported as
    // the server's own failure, with its number.
    bucket.fault("/pc-module/latest.json", {{"status", 503}});
    EXPECT_EQ(verify("pc-module", bucket.environment()).err,
              "The download server answered with status 503.\n");

    // Nothing is expected to listen on port 1, so the connection to the proxy fails and the 503
    // set above is not reached.
    const auto unreachable =
        verify("pc-module", bucket.environment({{"HTTPS_PROXY", "http://127.0.0.1:1"}}));
    EXPECT_EQ(unreachable.status, ExitStatus::failed);
    EXPECT_EQ(unreachable.err, std::string(kServerUnreachable) + "\n");
    EXPECT_TRUE(scratch_is_empty());
}

TEST_F(ReleaseToolBucketTest, VerifyStopsOnCtrlCAndCleansUp) {
    publish(std::string(100'000, 'c'));
    const auto stopped = verify("pc-module", bucket.environment(), true);
    EXPECT_EQ(stopped.status, ExitStatus::interrupted);
    EXPECT_TRUE(stopped.err.ends_with(std::string(kDownloadCancelled) + "\n")) << stopped.err;
    EXPECT_TRUE(scratch_is_empty());
}

// The same bytes served to the launcher's fetch and given to check as a file.
TEST_F(ReleaseToolBucketTest, CheckSaysWhatTheLauncherSays) {
    // Takes the key of the platform the tests are built for, so that the same table works on
    // Windows and Linux.
    const std::string key(kTargetPlatform.key);
    // Neither side downloads the package here, so a well-formed digest is enough; it need not
    // match real bytes.
    const std::string digest(64, 'a');
    // `members` is pasted straight after the checksum and so has to begin with a comma, as in `,
    // "filename": "Hub.exe"`.
    const auto entry = [&](const std::string& members) {
        return "{\"url\": \"" + kBucket +
               "/pc-module/Hub.zip\", \"size_bytes\": 1024, "
               "\"sha256\": \"" +
               digest + "\"" + members + "}";
    };
    const auto manifest = [&](const std::string& version, const std::string& asset) {
        return "{\"version\": " + version + ", \"platforms\": {\"" + key + "\": " + asset + "}}";
    };
    const auto with_url = [&](const std::string& url) {
        return manifest("\"1\"", "{\"url\": \"" + url + "\", \"size_bytes\": 1, \"sha256\": \"" +
                                     digest + "\"}");
    };
    // Each pass wraps the text once more: `1`, `{"x": 1}`, `{"x": {"x": 1}}`. After 127 passes,
    // the manifest's own object makes the 128th level.
    std::string nested = "1";
    for (int level = 0; level < 127; ++level)
        nested = std::string("{\"x\": ").append(nested).append("}");
    // Big-endian with its mark: `{` becomes the bytes 00 7B. One zero before each character is
    // enough because this manifest is pure ASCII.
    std::string utf16 = "\xFE\xFF";
    for (const char c : manifest("\"1\"", entry(""))) {
        utf16.push_back('\0');
        utf16.push_back(c);
    }
    // Several rows are just too long or too large: a version of 65 characters, a digest of 65, and
    // a size of 17179869185, which is 16 GiB plus one byte.
    const std::string texts[] = {
        // Accepted, through the decoding: a byte-order mark, UTF-16, a malformed byte.
        "\xEF\xBB\xBF" + manifest("\" 2.0 \"", entry("")),
        utf16,
        "{\"version\": \"1\", \"released_at\": \"caf\xE9\", \"platforms\": {\"" + key +
            "\": " + entry("") + "}}",
        // Rejected.
        manifest("\"_1\"", entry("")),
        manifest("\"\"", entry("")),
        manifest("\"" + std::string(65, '9') + "\"", entry("")),
        "{\"version\": \"1\", \"platforms\": {}}",
        "{\"version\": \"1\", \"platforms\": {\"Windows-x86_64\": " + entry("") +
            ", \"Linux-x86_64\": " + entry("") + "}}",
        with_url("http://" + kBucket.substr(8) + "/pc-module/Hub.zip"),
        with_url(kBucket + ":8443/pc-module/Hub.zip"),
        with_url(kBucket + "/pc-module/Hub.zip#"),
        with_url(kBucket + "/Pc-Module/Hub.zip"),
        with_url(kBucket + "/pc-module/Hub%20Setup.exe"),
        with_url("https://user@" + kBucket.substr(8) + "/pc-module/Hub.zip"),
        with_url(kBucket + "/pc-module/Hub"),
        manifest("\"1\"", entry(", \"filename\": \"bad name.zip\"")),
        manifest("\"1\"", entry(", \"filename\": \"Hub.exe\"")),
        manifest("\"1\"", entry(", \"install_mode\": \"Extract\"")),
        manifest("\"1\"", "{\"url\": \"" + kBucket +
                              "/pc-module/Hub.zip\", \"size_bytes\": 1, "
                              "\"sha256\": \"" +
                              digest + "g\"}"),
        manifest("\"1\"", "{\"url\": \"" + kBucket +
                              "/pc-module/Hub.zip\", \"size_bytes\": 0, "
                              "\"sha256\": \"" +
                              digest + "\"}"),
        manifest("\"1\"", "{\"url\": \"" + kBucket +
                              "/pc-module/Hub.zip\", \"size_bytes\": "
                              "17179869185, \"sha256\": \"" +
                              digest + "\"}"),
        manifest("\"1\"", entry(", \"launch\": \"C:/Game.exe\"")),
        manifest("\"1\"", entry(", \"launch_args\": [\"a\\tb\"]")),
        // Unreadable.
        manifest("\"1\"", "{\"url\": \"x\", \"size_bytes\": -1, \"sha256\": \"\"}"),
        manifest("\"1\"", "{\"url\": \"x\", \"size_bytes\": 1.0, \"sha256\": \"\"}"),
        "{\"version\": \"1\", \"platforms\": {\"other\": {\"url\": \"x\", \"size_bytes\": 1}}}",
        "{\"version\": \"1\", \"version\": \"2\"}",
        "{\"version\": \"1\"}\n{}",
        "{\"version\": \"1\", \"x\": " + nested + "}",
        "",
        "\xEF\xBB\xBF",
        "[\"1\", null, null, {}, 5]",
        // Too long for the launcher to read.
        manifest("\"1\"", entry("")) + std::string(65'536, ' '),
    };
    const auto client = make_http_client({launcher_user_agent(), bucket.environment()});
    const std::string file = path_to_utf8(folder / "latest.json");
    // The launcher's fetch supplies the expected outcome, so a row states input alone. Both sides
    // must read identical bytes, hence the bucket and the file are rewritten together.
    for (const std::string& text : texts) {
        bucket.put("/pc-module/latest.json", text);
        testing::write_file(folder / "latest.json", text);
        const auto fetched = fetch_release(*client, "pc-module");
        const auto checked = run_tool({"check", file, "--folder", "pc-module"});
        if (fetched) {
            // A successful fetch can still hold no release, so this is checked before `->` is
            // used.
            ASSERT_TRUE(*fetched);
            EXPECT_EQ(checked.status, ExitStatus::success) << text << "\n" << checked.err;
            EXPECT_NE(checked.out.find("version       " + (*fetched)->version + "\n"),
                      std::string::npos);
            EXPECT_EQ((*fetched)->released_at.has_value(),
                      checked.out.find("released_at   (none)") == std::string::npos);
            continue;
        }
        EXPECT_EQ(checked.status, ExitStatus::failed) << text;
        EXPECT_EQ(checked.out, "");
        // check may add a line of detail under the launcher's sentence, as it does for text over
        // the limit, so the comparison stops at the first line end.
        EXPECT_EQ(checked.err.substr(0, checked.err.find('\n')), fetched.error()) << text;
    }
}

// A signed release served to the launcher's fetch, and the same two files given to check.
TEST_F(ReleaseToolBucketTest, CheckSaysWhatTheLauncherSaysOfSignatures) {
    // keygen prints the public key as 88 characters and a newline; the cut drops the newline so
    // that the key can go straight into --keys.
    const auto key_of = [&](const std::string& name) {
        const auto made = run_tool({"keygen", path_to_utf8(folder / name)});
        EXPECT_EQ(made.status, ExitStatus::success) << made.err;
        return made.out.substr(0, 88);
    };
    const std::string key = key_of("release.key");
    key_of("other.key");
    const auto keys = parse_public_keys(key);
    ASSERT_TRUE(keys) << keys.error();
    const std::string manifest = publish("signed package");
    const std::string file = path_to_utf8(folder / "latest.json");
    // sign works on the bytes on disk, so the file is set back to the published manifest first.
    // The table below is built with this before the loop starts to overwrite the file.
    const auto signature_by = [&](const std::string& key_file) {
        testing::write_file(folder / "latest.json", manifest);
        return run_tool({"sign", file, "--key", path_to_utf8(folder / key_file), "--print"}).out;
    };
    const struct {
        std::string name;
        std::string served_manifest;
        std::optional<std::string> signature;
    } cases[] = {
        {"good", manifest, signature_by("release.key")},
        {"changed after signing", manifest + "\n", signature_by("release.key")},
        {"another key", manifest, signature_by("other.key")},
        {"missing", manifest, std::nullopt},
        {"not base64", manifest, std::string(88, '*') + "\n"},
    };
    const auto client = make_http_client({launcher_user_agent(), bucket.environment()});
    for (const auto& c : cases) {
        bucket.put("/pc-module/latest.json", c.served_manifest);
        testing::write_file(folder / "latest.json", c.served_manifest);
        // Clears the signature the previous case left, or `missing` would still find one. Removing
        // an absent file is not an error.
        std::filesystem::remove(folder / "latest.json.sig");
        if (c.signature) {
            // An empty fault takes the place of the 404 that `missing` sets, so that `not base64`
            // really gets its text served.
            bucket.fault("/pc-module/latest.json.sig", nlohmann::json::object());
            bucket.put("/pc-module/latest.json.sig", *c.signature);
            testing::write_file(folder / "latest.json.sig", *c.signature);
        } else {
            bucket.fault("/pc-module/latest.json.sig", {{"status", 404}});
        }
        const auto fetched = fetch_release(*client, "pc-module", *keys);
        const auto checked = run_tool({"check", file, "--folder", "pc-module", "--keys", key});
        EXPECT_EQ(fetched.has_value(), c.name == "good") << c.name;
        if (fetched) {
            EXPECT_EQ(checked.status, ExitStatus::success) << c.name << ": " << checked.err;
            continue;
        }
        EXPECT_EQ(checked.status, ExitStatus::failed) << c.name;
        EXPECT_EQ(checked.err, fetched.error() + "\n") << c.name;
    }
    // And verify refuses what the launcher refuses: the last case is still served.
    const auto verified = verify_with_keys(key);
    EXPECT_EQ(verified.status, ExitStatus::failed);
    // A signature that cannot be decoded is reported as a mismatch and not as missing.
    EXPECT_EQ(verified.err, safety_check_sentence(kSignatureMismatch) + "\n");
}

} // namespace
} // namespace velmora
