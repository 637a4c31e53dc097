// fetch_release with release keys: the manifest is read only once latest.json.sig, served beside
// it, is a signature of its exact bytes by one of the keys.

#include "core/signing/release_signature.h"
#include "core/signing/signature_file.h"
#include "core/target_platform.h"
#include "tests/net/bucket_client.h"

#include <functional>
#include <gtest/gtest.h>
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
        const auto fetched = fetch_release(*client, "pc-module", keys);
        ASSERT_FALSE(fetched);
        EXPECT_EQ(fetched.error(), c.sentence);
        bucket.fault("/pc-module/latest.json.sig", nlohmann::json::object());
    }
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
