// fetch_release with release keys: the manifest is read only once latest.json.sig, served beside
// it, is a signature of its exact bytes by one of the keys.

#include "core/signing/release_signature.h"
#include "core/signing/signature_file.h"
#include "core/system/target_platform.h"
#include "tests/net/bucket_client.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace velmora {
namespace {

const std::string kManifest =
    R"({"version":"2.0.0","platforms":{")" + std::string(kTargetPlatform.key) +
    R"(":{"url":"https://releases.velmora.example/pc-module/Hub.zip","size_bytes":1234,"sha256":")" +
    std::string(64, 'b') + R"("}}})";

const std::string kMissing =
    "The release information failed a safety check: release signature is missing.";
const std::string kMismatch =
    "The release information failed a safety check: release signature does not match.";

class SignedReleaseTest : public testing::BucketClientTest {
protected:
    EcKeyPair signer = generate_p256_key_pair().value();
    EcKeyPair stranger = generate_p256_key_pair().value();
    std::vector<EcPublicKey> keys{signer.public_key};

    void publish(const std::string& manifest, const EcKeyPair& key) {
        bucket.put("/pc-module/latest.json", manifest);
        put_signature(sign_release_bytes(key, manifest).value());
    }
    void put_signature(const EcSignature& signature) {
        bucket.put("/pc-module/latest.json.sig", signature_file_text(signature));
    }
};

TEST_F(SignedReleaseTest, ReadsASignedManifestAfterFetchingItsSignatureTheSameWay) {
    publish(kManifest, signer);
    const auto fetched = fetch_release(*client, "pc-module", keys);
    ASSERT_TRUE(fetched) << fetched.error();
    ASSERT_TRUE(*fetched);
    EXPECT_EQ((*fetched)->version, "2.0.0");

    const auto seen = bucket.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["path"], "/pc-module/latest.json");
    EXPECT_EQ(seen[1]["path"], "/pc-module/latest.json.sig");
    EXPECT_EQ(seen[1]["query"], seen[0]["query"]);
    EXPECT_EQ(seen[1]["headers"]["cache-control"], "no-cache");
}

TEST_F(SignedReleaseTest, AnyKeyOfTheListIsAccepted) {
    publish(kManifest, signer);
    const std::vector<EcPublicKey> rotated{stranger.public_key, signer.public_key};
    const auto fetched = fetch_release(*client, "pc-module", rotated);
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_TRUE(*fetched);
}

TEST_F(SignedReleaseTest, RefusesTheReleaseWhenTheSignatureIsMissingOrWrong) {
    struct Case {
        const char* what;
        std::function<void()> serve;
        std::string sentence;
    };
    std::string changed = kManifest;
    changed[changed.find("1234")] = '2';
    std::string utf16 = "\xFF\xFE";
    for (const char c : kManifest)
        utf16 += std::string{c, '\0'};
    // The cases without a signature file come first: the bucket serves a file until it ends.
    const std::vector<Case> cases = {
        {"no signature file", [&] { bucket.put("/pc-module/latest.json", kManifest); }, kMissing},
        {"a manifest that is not even valid, unsigned",
         [&] { bucket.put("/pc-module/latest.json", "{\"version\": "); }, kMissing},
        {"one byte changed after signing",
         [&] {
             publish(kManifest, signer);
             bucket.put("/pc-module/latest.json", changed);
         },
         kMismatch},
        {"signed by another key", [&] { publish(kManifest, stranger); }, kMismatch},
        {"signature of the text, served as other bytes that decode to it",
         [&] {
             publish(kManifest, signer);
             bucket.put("/pc-module/latest.json", utf16);
         },
         kMismatch},
        {"not a signature file",
         [&] {
             publish(kManifest, signer);
             bucket.put("/pc-module/latest.json.sig", "-----BEGIN SIGNATURE-----\n");
         },
         kMismatch},
        {"empty signature file",
         [&] {
             publish(kManifest, signer);
             bucket.put("/pc-module/latest.json.sig", "");
         },
         kMismatch},
        {"signature answered with 500",
         [&] {
             publish(kManifest, signer);
             bucket.fault("/pc-module/latest.json.sig", {{"status", 500}});
         },
         "The download server answered with status 500."},
        {"signature breaks off",
         [&] {
             publish(kManifest, signer);
             bucket.put("/pc-module/latest.json.sig", std::string(10'000, 'A'));
             bucket.fault("/pc-module/latest.json.sig", {{"drop_after", 100}});
         },
         std::string(kReleaseUnreadable)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.serve();
        const auto fetched = fetch_release(*client, "pc-module", keys, [] {});
        ASSERT_FALSE(fetched);
        EXPECT_EQ(fetched.error(), c.sentence);
        bucket.fault("/pc-module/latest.json.sig", nlohmann::json::object());
    }
}

TEST_F(SignedReleaseTest, AMismatchIsFetchedOnceMoreAfterThePauseBeforeTheUserIsTold) {
    const std::string older = R"({"version":"1.0.0","platforms":{")" +
                              std::string(kTargetPlatform.key) +
                              R"(":{"url":"https://releases.velmora.example/pc-module/Hub.zip",)"
                              R"("size_bytes":1234,"sha256":")" +
                              std::string(64, 'b') + R"("}}})";
    struct Case {
        const char* what;
        std::function<void()> before;       // what the bucket serves first
        std::function<void()> during_pause; // what changes while the launcher waits
        std::optional<std::string> sentence;
    };
    const std::vector<Case> cases = {
        {"the new manifest is up, its signature arrives during the pause",
         [&] {
             publish(older, signer);
             bucket.put("/pc-module/latest.json", kManifest);
         },
         [&] { publish(kManifest, signer); }, std::nullopt},
        {"the new signature is up, its manifest arrives during the pause",
         [&] {
             publish(kManifest, signer);
             bucket.put("/pc-module/latest.json", older);
         },
         [&] { bucket.put("/pc-module/latest.json", kManifest); }, std::nullopt},
        {"the pair still does not match", [&] { publish(kManifest, stranger); }, [] {}, kMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bucket.clear();
        c.before();
        int pauses = 0;
        const auto fetched = fetch_release(*client, "pc-module", keys, [&] {
            ++pauses;
            c.during_pause();
        });
        EXPECT_EQ(pauses, 1);
        if (c.sentence) {
            ASSERT_FALSE(fetched);
            EXPECT_EQ(fetched.error(), *c.sentence);
        } else {
            ASSERT_TRUE(fetched) << fetched.error();
            ASSERT_TRUE(*fetched);
            EXPECT_EQ((*fetched)->version, "2.0.0");
        }
        const auto seen = bucket.requests();
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[2]["path"], "/pc-module/latest.json");
        EXPECT_EQ(seen[3]["path"], "/pc-module/latest.json.sig");
    }

    // A missing signature is no half-uploaded pair: it is told at once.
    bucket.clear();
    bucket.put("/pc-module/latest.json.sig", "");
    bucket.fault("/pc-module/latest.json.sig", {{"status", 404}});
    int pauses = 0;
    const auto missing = fetch_release(*client, "pc-module", keys, [&] { ++pauses; });
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), kMissing);
    EXPECT_EQ(pauses, 0);
}

TEST_F(SignedReleaseTest, SignedBytesAreReadAsSignedWhateverCharsetTheHeaderNames) {
    // Signed as UTF-8, as the publisher's check reads it: "Café" in its release date.
    std::string cafe = kManifest;
    cafe.insert(1, "\"released_at\":\"Caf\xC3\xA9\",");
    publish(cafe, signer);
    for (const char* charset : {"windows-1252", "Shift_JIS", "utf-16le", "iso-2022-kr"}) {
        SCOPED_TRACE(charset);
        bucket.fault("/pc-module/latest.json",
                     {{"content_type", std::string("application/json; charset=") + charset}});
        const auto fetched = fetch_release(*client, "pc-module", keys);
        ASSERT_TRUE(fetched) << fetched.error();
        ASSERT_TRUE(*fetched);
        EXPECT_EQ((*fetched)->released_at, "Caf\xC3\xA9");
    }

    // Without keys the header still decides, as a browser reads it.
    bucket.fault("/pc-module/latest.json",
                 {{"content_type", "application/json; charset=windows-1252"}});
    const auto unsigned_read = fetch_release(*client, "pc-module", {});
    ASSERT_TRUE(unsigned_read && *unsigned_read);
    EXPECT_EQ((*unsigned_read)->released_at, "Caf\xC3\x83\xC2\xA9");

    // A byte-order mark is part of what was signed, and decides.
    std::string utf16 = "\xFF\xFE";
    for (const char c : kManifest)
        utf16 += std::string{c, '\0'};
    publish(utf16, signer);
    const auto marked = fetch_release(*client, "pc-module", keys);
    ASSERT_TRUE(marked) << marked.error();
    ASSERT_TRUE(*marked);
    EXPECT_EQ((*marked)->version, "2.0.0");
}

TEST_F(SignedReleaseTest, AnUnpublishedProductNeedsNoSignature) {
    const auto fetched = fetch_release(*client, "tavelle-engine", keys);
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_FALSE(*fetched);
    EXPECT_EQ(bucket.requests().size(), 1u);
}

TEST_F(SignedReleaseTest, WithoutKeysNoSignatureIsAskedFor) {
    bucket.put("/pc-module/latest.json", kManifest);
    const auto fetched = fetch_release(*client, "pc-module", {});
    ASSERT_TRUE(fetched && *fetched);
    // The build's own keys: none in a default build.
    const auto default_build = fetch_release(*client, "pc-module");
    ASSERT_TRUE(default_build && *default_build);
    EXPECT_EQ(bucket.requests().size(), 2u);
}

} // namespace
} // namespace velmora
