// Setup programs whose releases say they are code-signed, for a product and for the launcher's
// own update: the publisher signs the setup probe with a throwaway certificate (made at build
// time, its root added to the test prefix's store), leaves it unsigned, or changes it after
// signing, and the manifest's size and checksum always match the bytes served.
// Wine's WinVerifyTrust checks that a signature is there and matches the file but accepts any
// root; a root Windows does not trust is refused only there.

#include "src/service/install.h"
#include "src/service/self_update.h"
#include "tests/service/install_jobs_probe.h"
#include "tests/service/service_fixture.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <windows.h>
// windows.h first: this needs its types.
#include <wincrypt.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kNotSigned =
    "The downloaded setup program is not signed, although its release says it is.";
constexpr const char* kChangedAfterSigning =
    "The downloaded setup program's signature does not verify (the file was changed after it "
    "was signed).";

struct SignedSetupCase {
    const char* what;
    std::vector<std::string> publishing; // publish_release.py's options for the package
    std::optional<std::string> refusal;  // the install's sentence; none when the setup runs
};

std::vector<SignedSetupCase> signed_setup_cases() {
    const std::string sign = VELMORA_TEST_SIGN_SCRIPT;
    return {
        {"a signed setup", {"--code-signed", "--sign-script", sign}, std::nullopt},
        {"an unsigned setup", {"--code-signed"}, kNotSigned},
        {"a setup changed after signing",
         {"--code-signed", "--sign-script", sign, "--tamper"},
         kChangedAfterSigning},
        {"an unsigned setup whose release does not say it is signed", {}, std::nullopt},
    };
}

// Puts the throwaway root into the current user's root store, as a publisher's root is on the
// computers that run its setups.
bool trust_throwaway_root() {
    std::ifstream in(VELMORA_TEST_ROOT_DER, std::ios::binary);
    const std::vector<unsigned char> der((std::istreambuf_iterator<char>(in)), {});
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!store || der.empty())
        return false;
    const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                                        static_cast<DWORD>(der.size()),
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added != FALSE;
}

class SignedSetups : public testing::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ASSERT_TRUE(trust_throwaway_root());
    }

    // Waits until the started setup has written its line (the update does not wait for it).
    std::vector<std::string> setup_lines_once_written() {
        for (int i = 0; i < 400 && lines_of(setup_log).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return lines_of(setup_log);
    }
};

TEST_F(SignedSetups, AProductSetupRunsOnlyWhenItKeepsItsReleasesPromise) {
    for (const auto& c : signed_setup_cases()) {
        SCOPED_TRACE(c.what);
        fs::remove(setup_log);
        std::vector<std::string> release{"pc-module", "2.0.0", "installer"};
        release.insert(release.end(), c.publishing.begin(), c.publishing.end());
        publish(release);

        auto status = install_product(state, app, "gaming-hub");

        if (c.refusal) {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error(), *c.refusal);
            EXPECT_THAT(lines_of(setup_log), IsEmpty()) << "the setup never ran";
        } else {
            ASSERT_TRUE(status) << status.error();
            EXPECT_THAT(lines_of(setup_log), ElementsAre("setup ran"));
        }
        EXPECT_THAT(names_in(paths.downloads_folder()), IsEmpty()) << "the download is deleted";
        EXPECT_FALSE(fs::exists(paths.state_file())) << "nothing is recorded";
        EXPECT_FALSE(fs::exists(paths.apps_folder()));
        EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "gaming-hub"));
    }
}

TEST_F(SignedSetups, TheLaunchersOwnUpdateRunsOnlyWhenItKeepsItsReleasesPromise) {
    int minor = 1;
    for (const auto& c : signed_setup_cases()) {
        SCOPED_TRACE(c.what);
        fs::remove(setup_log);
        const std::size_t exits_before = app.exits().size();
        // A newer version each time: the setup started before may still hold its own file.
        const std::string version = "0." + std::to_string(++minor) + ".0";
        const fs::path package =
            paths.downloads_folder() / "launcher" / ("launcher-setup-" + version + ".exe");
        std::vector<std::string> release{"launcher", version, "installer"};
        release.insert(release.end(), c.publishing.begin(), c.publishing.end());
        publish(release);

        auto installed = install_launcher_update(state, app);

        const auto exits = app.exits();
        if (c.refusal) {
            ASSERT_FALSE(installed);
            EXPECT_EQ(installed.error(), *c.refusal);
            EXPECT_EQ(exits.size(), exits_before) << "the launcher keeps running";
            EXPECT_FALSE(fs::exists(package)) << "the download is deleted";
            EXPECT_THAT(lines_of(setup_log), IsEmpty()) << "the setup never ran";
        } else {
            ASSERT_TRUE(installed) << installed.error();
            EXPECT_EQ(exits.size(), exits_before + 1) << "the launcher is asked to end";
            EXPECT_THAT(setup_lines_once_written(), ElementsAre("setup ran"));
        }
        EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "launcher"));
    }
}

} // namespace
} // namespace velmora
