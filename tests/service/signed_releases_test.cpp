// A launcher built with release keys (two throwaway keys made at build time, compiled into this
// program in place of the build setting): installs and updates only from manifests whose
// latest.json.sig one of the keys made, its own update included.

#include "core/signing/key_text.h"
#include "core/signing/release_signature.h"
#include "core/signing/signature_file.h"
#include "src/net/release_keys.h"
#include "src/service/early_releases.h"
#include "src/service/install.h"
#include "src/service/self_update.h"
#include "src/service/status.h"
#include "tests/service/service_fixture.h"

#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;

const std::string kFirstKeyPem = VELMORA_TEST_FIRST_KEY_PEM;
const std::string kSecondKeyPem = VELMORA_TEST_SECOND_KEY_PEM;

const std::string kMissing =
    "The release information failed a safety check: release signature is missing.";
const std::string kMismatch =
    "The release information failed a safety check: release signature does not match.";

class SignedReleases : public testing::ServiceTest {
protected:
    void publish_engine(const std::string& version, const std::string& key_pem) {
        std::vector<std::string> arguments{"tavelle-engine", version, "archive", "--entry",
                                           "Engine/readme.txt=engine " + version};
        if (!key_pem.empty())
            arguments.insert(arguments.end(), {"--sign-key", key_pem});
        publish(arguments);
    }

    // The manifest exactly as the bucket serves it.
    std::string served_manifest(const std::string& folder) {
        auto response = state.http_client->get(
            {"https://releases.velmora.example/" + folder + "/latest.json", {}, std::nullopt});
        EXPECT_TRUE(response && (*response)->status() == 200);
        std::string body;
        while (response) {
            auto piece = (*response)->next_piece(std::chrono::seconds(10));
            if (!piece || !*piece)
                break;
            body.append(**piece);
        }
        return body;
    }

    // What the user sees of a refused release: the sentence from an install, the product
    // "unreachable" with it, and nothing requested in the whole test beyond manifests and their
    // signatures.
    void expect_refused(const std::string& sentence) {
        const auto installed = install_product(state, app, "tavelle-engine");
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), sentence);
        const auto status = refresh_product(state, "tavelle-engine");
        ASSERT_TRUE(status) << status.error();
        EXPECT_EQ(status->availability, Availability::unreachable);
        EXPECT_EQ(status->message, sentence);
        EXPECT_FALSE(status->installed);
        for (const auto& request : bucket.requests())
            EXPECT_TRUE(request["path"].get<std::string>().ends_with("/latest.json") ||
                        request["path"].get<std::string>().ends_with("/latest.json.sig"))
                << request["path"];
        EXPECT_THAT(names_in(paths.downloads_folder()), ::testing::IsEmpty());
        EXPECT_FALSE(state_file().find("tavelle-engine"));
    }
};

TEST_F(SignedReleases, TheProgramCarriesBothBuildKeys) {
    const auto& keys = release_public_keys();
    ASSERT_TRUE(keys) << keys.error();
    EXPECT_EQ(keys->size(), 2u);
}

TEST_F(SignedReleases, InstallsAndUpdatesFromReleasesSignedWithEitherKey) {
    publish_engine("1.0.0", kFirstKeyPem);
    const auto installed = install_product(state, app, "tavelle-engine");
    ASSERT_TRUE(installed) << installed.error();
    ASSERT_TRUE(installed->installed);
    EXPECT_EQ(installed->installed->version, "1.0.0");

    // The publisher moved to the second key of the list.
    publish_engine("1.1.0", kSecondKeyPem);
    const auto status = refresh_product(state, "tavelle-engine");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->availability, Availability::available);
    EXPECT_TRUE(status->update_available);
    const auto updated = install_product(state, app, "tavelle-engine");
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(updated->installed->version, "1.1.0");
}

TEST_F(SignedReleases, AnUnsignedReleaseIsRefused) {
    publish_engine("1.0.0", "");
    expect_refused(kMissing);
}

TEST_F(SignedReleases, AManifestChangedByOneByteAfterSigningIsRefused) {
    publish_engine("1.0.0", kFirstKeyPem);
    std::string manifest = served_manifest("tavelle-engine");
    const std::size_t version = manifest.find("1.0.0");
    ASSERT_NE(version, std::string::npos);
    manifest[version + 4] = '1'; // still a valid release, 1.0.1, of the same package
    bucket.put("/tavelle-engine/latest.json", manifest);
    expect_refused(kMismatch);
}

TEST_F(SignedReleases, ASignatureByAnotherKeyIsRefused) {
    publish_engine("1.0.0", kFirstKeyPem);
    const EcKeyPair stranger = generate_p256_key_pair().value();
    const std::string manifest = served_manifest("tavelle-engine");
    bucket.put("/tavelle-engine/latest.json.sig",
               signature_file_text(sign_release_bytes(stranger, manifest).value()));
    expect_refused(kMismatch);
}

TEST_F(SignedReleases, ASignatureMadeWithTheKeyFileFormIsAccepted) {
    // The build wrote the first key also as a private key file; this program signs with it.
    const auto key = parse_private_key_file(testing::read_file(VELMORA_TEST_FIRST_KEY_FILE));
    ASSERT_TRUE(key) << key.error();
    publish_engine("1.0.0", "");
    const std::string manifest = served_manifest("tavelle-engine");
    bucket.put("/tavelle-engine/latest.json.sig",
               signature_file_text(sign_release_bytes(*key, manifest).value()));
    const auto installed = install_product(state, app, "tavelle-engine");
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(installed->installed);
}

TEST_F(SignedReleases, ASignedReleaseOlderThanOneSeenBeforeIsRefused) {
    const std::string rollback = "The release information failed a safety check: release 1.0.0 "
                                 "is older than 2.0.0, which this launcher has already seen.";
    publish_engine("2.0.0", kFirstKeyPem);
    ASSERT_TRUE(install_product(state, app, "tavelle-engine"));
    // Another launcher that has only looked at the product page.
    AppState looked = make_state();
    looked.data_folder = temp / "looked";
    ASSERT_TRUE(refresh_product(looked, "tavelle-engine"));

    // Whoever answers for the bucket serves the older manifest again, with its valid signature.
    publish_engine("1.0.0", kFirstKeyPem);
    for (const AppState* launcher : {&state, &looked}) {
        const auto installed = install_product(*launcher, app, "tavelle-engine");
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), rollback);
        const auto status = refresh_product(*launcher, "tavelle-engine");
        ASSERT_TRUE(status) << status.error();
        EXPECT_EQ(status->availability, Availability::unreachable);
        EXPECT_EQ(status->message, rollback);
    }
    EXPECT_EQ(state_file().find("tavelle-engine")->version, "2.0.0");
    EXPECT_THAT(names_in(paths.product_folder("tavelle-engine")), ::testing::ElementsAre("2.0.0"));
    EXPECT_FALSE(fs::exists(looked.data_folder / "apps"));

    // A newer release is accepted again; the publisher's way back is a higher version.
    publish_engine("2.0.1", kSecondKeyPem);
    const auto updated = install_product(state, app, "tavelle-engine");
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(updated->installed->version, "2.0.1");
}

TEST_F(SignedReleases, TheLauncherUpdateIsNeverAnOlderOneThanSeen) {
    publish_launcher("0.3.0", {"--sign-key", kFirstKeyPem});
    const auto offered = check_launcher_update(state);
    ASSERT_TRUE(offered && *offered);
    publish_launcher("0.2.0", {"--sign-key", kFirstKeyPem});
    const auto check = check_launcher_update(state);
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error(), "The release information failed a safety check: release 0.2.0 is "
                             "older than 0.3.0, which this launcher has already seen.");
}

TEST_F(SignedReleases, TheLauncherUpdateIsHeldToTheSameRule) {
    publish_launcher("0.2.0");
    const auto check = check_launcher_update(state);
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error(), kMissing);
    const auto install = install_launcher_update(state, app);
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), kMissing);
    EXPECT_TRUE(app.exits().empty());
    EXPECT_TRUE(lines_of(setup_log).empty());

    publish_launcher("0.2.0", {"--sign-key", kSecondKeyPem});
    const auto offered = check_launcher_update(state);
    ASSERT_TRUE(offered) << offered.error();
    ASSERT_TRUE(*offered);
    EXPECT_EQ((*offered)->version, "0.2.0");
}

// Opening the launcher begins every product's status check and the launcher's own at once, each
// on a thread of its own, and the page's first calls, also at once, take their answers; an
// install follows. The bucket sees one connection and one handshake for all of it: the checks
// that start together wait for the first one's connection, the body of the unpublished
// product's 404 is read to its end so that its connection stays open, and the install's
// manifest, signature and package, and the fresh status after it, go out on that connection.
TEST_F(SignedReleases, AStartAndAnInstallMakeOneHandshake) {
    publish_engine("1.0.0", kFirstKeyPem);
    publish(
        {"pc-module", "1.0.0", "archive", "--entry", "readme.txt=x", "--sign-key", kFirstKeyPem});
    publish_launcher("0.2.0", {"--sign-key", kFirstKeyPem});
    begin_early_releases(state);
    std::vector<std::thread> first_calls;
    for (const ProductEntry& product : catalog())
        first_calls.emplace_back(
            [&, id = std::string(product.id)] { EXPECT_TRUE(refresh_product(state, id)); });
    first_calls.emplace_back([&] { EXPECT_TRUE(check_launcher_update(state)); });
    for (auto& call : first_calls)
        call.join();
    EXPECT_EQ(bucket.connections().size(), 1u) << bucket.connections().dump();

    const auto installed = install_product(state, app, "tavelle-engine");
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(bucket.connections().size(), 1u) << bucket.connections().dump();
}

} // namespace
} // namespace velmora
