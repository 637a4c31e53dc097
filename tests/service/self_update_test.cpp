// check_launcher_update and install_launcher_update against the launcher's own bucket folder.

#include "src/service/install.h"
#include "src/service/self_update.h"
#include "tests/service/install_jobs_probe.h"
#include "tests/service/service_fixture.h"

#include <future>
#include <thread>

namespace velmora {
namespace {

using ::testing::ElementsAre;

// The fixture sets the running launcher's version to 0.1.0, which the releases published in these
// tests are measured against.
class SelfUpdate : public testing::ServiceTest {};

TEST_F(SelfUpdate, OnlyAStrictlyNewerSetupIsOffered) {
    if (kTargetPlatform.setup_programs == SetupPrograms::refused)
        GTEST_SKIP() << testing::kSetupProgramsRunOnWindows;
    auto nothing = check_launcher_update(state);
    ASSERT_TRUE(nothing) << nothing.error();
    // The outer result says whether the check worked, the inner optional whether there is an
    // update; having nothing published is a success without an offer.
    EXPECT_EQ(*nothing, std::nullopt) << "an unpublished launcher is current";

    // The same version, an older one, and a much newer one that comes as an archive: 9.0.0 shows
    // that a higher number is not enough without a setup program.
    const struct {
        std::vector<std::string> release;
    } not_offered[] = {
        {{"launcher", "0.1.0", "installer"}},
        {{"launcher", "0.0.9", "installer"}},
        {{"launcher", "9.0.0", "archive", "--entry", "launcher.exe=x"}},
    };
    for (const auto& [release] : not_offered) {
        publish(release);
        auto check = check_launcher_update(state);
        ASSERT_TRUE(check) << check.error();
        EXPECT_EQ(*check, std::nullopt) << release[1];
        // The install has to refuse by itself, even when it is called without regard to the
        // check's answer.
        auto install = install_launcher_update(state, app);
        ASSERT_FALSE(install);
        EXPECT_EQ(install.error(), "The launcher is already up to date.");
    }

    // Offered although 9.0.0 was published before it: the comparison is with the running 0.1.0,
    // not with releases seen earlier.
    publish({"launcher", "0.2.0", "installer"});
    auto offered = check_launcher_update(state);
    ASSERT_TRUE(offered) << offered.error();
    ASSERT_TRUE(*offered);
    EXPECT_EQ((*offered)->version, "0.2.0");
    EXPECT_GT((*offered)->size_bytes, 0u);
    EXPECT_TRUE(app.exits().empty());
}

TEST_F(SelfUpdate, WhereThePackageManagerUpdatesANewerVersionIsNamedNeverFetched) {
    if (kTargetPlatform.setup_programs == SetupPrograms::run)
        GTEST_SKIP() << "this build updates itself with its setup program";
    // `offered` is the version the check should report, or empty when 0.1.0 is current. For 0.2.0
    // the check has a value, yet the install still fails, with a sentence that names 0.2.0.
    const struct {
        const char* version;
        std::optional<std::string> offered;
    } cases[] = {
        {"0.1.0", std::nullopt},
        {"0.0.9", std::nullopt},
        {"0.2.0", "0.2.0"},
    };
    for (const auto& c : cases) {
        publish_launcher(c.version);
        auto check = check_launcher_update(state);
        ASSERT_TRUE(check) << check.error();
        EXPECT_EQ(check->has_value(), c.offered.has_value()) << c.version;
        auto install = install_launcher_update(state, app);
        ASSERT_FALSE(install);
        EXPECT_EQ(install.error(), c.offered
                                       ? "Version " + *c.offered +
                                             " is available from your package manager. Update the "
                                             "velmora-launcher package to get it."
                                       : "The launcher is already up to date.");
    }
    EXPECT_TRUE(app.events().empty()) << "nothing was downloaded";
    EXPECT_TRUE(app.exits().empty());
    EXPECT_FALSE(std::filesystem::exists(paths.downloads_folder() / "launcher"));

    // A setup program is no Linux build, for the launcher as for the products.
    publish({"launcher", "0.3.0", "installer"});
    // Unlike an older release, which is a success without an offer, a release with no build for
    // this platform makes the check itself fail.
    auto check = check_launcher_update(state);
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error(), "The release information failed a safety check: release manifest "
                             "was rejected: no Linux x64 build.");
    EXPECT_TRUE(lines_of(setup_log).empty());
}

TEST_F(SelfUpdate, AFailedFetchIsTheAnswerOfBoth) {
    // The fault is on the manifest, which both commands need before anything else, so this test
    // runs on either platform.
    bucket.fault("/launcher/latest.json", {{"status", 503}});
    auto check = check_launcher_update(state);
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error(), "The download server answered with status 503.");
    auto install = install_launcher_update(state, app);
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), "The download server answered with status 503.");
}

TEST_F(SelfUpdate, TheNewestReleaseIsDownloadedStartedAndTheLauncherAskedToEnd) {
    if (kTargetPlatform.setup_programs == SetupPrograms::refused)
        GTEST_SKIP() << testing::kSetupProgramsRunOnWindows;
    publish({"launcher", "0.2.0", "installer"});
    ASSERT_TRUE(check_launcher_update(state));
    // The install must read the release again: going by the earlier check's answer would fetch
    // 0.2.0, and the file name below expects 0.3.0.
    publish({"launcher", "0.3.0", "installer"}); // published between the check and the install

    auto installed = install_launcher_update(state, app);

    ASSERT_TRUE(installed) << installed.error();
    // Exactly one exit request, with status 0.
    EXPECT_THAT(app.exits(), ElementsAre(0));
    EXPECT_THAT(app.phases("launcher"), ElementsAre("downloading"));
    auto setup = paths.downloads_folder() / "launcher" / "launcher-setup-0.3.0.exe";
    EXPECT_TRUE(std::filesystem::exists(setup)) << "the running setup still needs its file";
    // The setup runs as its own process and may write its line after the install has returned, so
    // the log is polled for up to 10 s (200 times 50 ms).
    for (int i = 0; i < 200 && lines_of(setup_log).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(lines_of(setup_log), std::vector<std::string>{"setup ran"});
    EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "launcher"));
}

TEST_F(SelfUpdate, ACancelledDownloadLeavesTheIdFreeForTheNextTry) {
    if (kTargetPlatform.setup_programs == SetupPrograms::refused)
        GTEST_SKIP() << testing::kSetupProgramsRunOnWindows;
    publish({"launcher", "0.2.0", "installer"});
    // At full speed the download could end before the second call and the cancel reach it.
    slow_down("/launcher/launcher-setup-0.2.0.exe");
    // The install blocks until its download ends, so it needs its own thread. If an ASSERT leaves
    // the test early, the future's destructor waits for that thread before the fixture is torn
    // down.
    auto install =
        std::async(std::launch::async, [&] { return install_launcher_update(state, app); });
    // Once this phase is seen, the first install holds the id, so the second call is sure to
    // collide with it and the cancel has a running download to stop.
    ASSERT_TRUE(app.wait_for_phase("launcher", "downloading"));

    auto second = install_launcher_update(state, app);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "This is already being installed.");
    cancel_install(state, "launcher");

    auto cancelled = install.get();
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), "Download cancelled.");
    // Checked only after get(), when the cancelled install has returned and must have given up its
    // entry.
    EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "launcher"));
    EXPECT_TRUE(app.exits().empty());

    // The retry runs to its end on the test's own thread, so the package gets an empty rule in
    // place of the slow one.
    bucket.fault("/launcher/launcher-setup-0.2.0.exe", nlohmann::json::object());
    auto retried = install_launcher_update(state, app);
    ASSERT_TRUE(retried) << retried.error();
    EXPECT_THAT(app.exits(), ElementsAre(0));
}

} // namespace
} // namespace velmora
