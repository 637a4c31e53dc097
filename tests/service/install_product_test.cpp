// install_product and cancel_install against the local bucket: what each answers, the events it
// sends, and what it leaves in the data folder and state.json.

#include "src/service/install.h"
#include "src/service/product_commands.h"
#include "src/service/product_sentences.h"
#include "src/service/status.h"
#include "tests/service/install_jobs_probe.h"
#include "tests/service/service_fixture.h"

#include <future>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Publishes small builds to the local bucket and names the places where their files should turn up
// on disk.
class InstallProduct : public testing::ServiceTest {
protected:
    // tavelle-engine as an archive whose only top folder holds the launch program.
    void publish_engine(const std::string& version) {
        // The launch program is given relative to the archive's top folder, so it is engine.exe
        // and not Engine/engine.exe. The scene file's text carries the version, which lets a test
        // tell which build is on disk.
        publish({"tavelle-engine", version, "archive", "--program", "Engine/engine.exe", "--launch",
                 "engine.exe", "--arg", "--fast", "--entry",
                 "Engine/data/scene.txt=scene " + version});
    }
    std::string engine_package(const std::string& version) {
        // The package's path on the bucket, used both to attach faults and to look for the
        // download among the requests.
        return "/tavelle-engine/tavelle-engine-" + version + ".zip";
    }
    fs::path engine_root(const std::string& version) {
        // The recorded root is the archive's single top folder inside the version folder, not the
        // version folder itself.
        return paths.version_folder("tavelle-engine", version) / "Engine";
    }
};

TEST_F(InstallProduct, AnArchiveIsUnpackedRecordedAndAnsweredWithTheFreshStatus) {
    publish_engine("1.0.0");
    // Taken before the install so that it is a lower bound for the recorded time.
    auto before = std::chrono::system_clock::now();

    auto status = install_product(state, app, "tavelle-engine");

    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->availability, Availability::available);
    ASSERT_TRUE(status->installed);
    EXPECT_EQ(status->installed->version, "1.0.0");
    EXPECT_TRUE(status->installed->managed);
    EXPECT_TRUE(status->installed->can_launch);
    EXPECT_FALSE(status->update_available);

    // Read back from disk, so this checks what was saved and not only what the answer says.
    State file = state_file();
    const auto* record = file.find("tavelle-engine");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->version, "1.0.0");
    EXPECT_EQ(fs::path(record->root), engine_root("1.0.0"));
    EXPECT_EQ(record->launch, "engine.exe");
    EXPECT_EQ(record->launch_args, std::vector<std::string>{"--fast"});
    // The cast drops the fraction, so the bound cannot lie after the true start: 100.9 becomes
    // 100, and a record made at once also says 100. The 60 seconds above it leave room for a slow
    // run.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch());
    EXPECT_GE(record->installed_at, static_cast<std::uint64_t>(seconds.count()));
    EXPECT_LE(record->installed_at, static_cast<std::uint64_t>(seconds.count()) + 60);

    EXPECT_EQ(testing::read_file(engine_root("1.0.0") / "data" / "scene.txt"), "scene 1.0.0");
    EXPECT_THAT(app.phases("tavelle-engine"), ElementsAre("downloading", "unpacking"));
    EXPECT_THAT(names_in(paths.downloads_folder()), ::testing::IsEmpty())
        << "the package is deleted once it is unpacked";
    EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "tavelle-engine"));
}

TEST_F(InstallProduct, InstallingTheSameVersionAgainReplacesItsFolder) {
    publish_engine("1.0.0");
    ASSERT_TRUE(install_product(state, app, "tavelle-engine"));
    // This file is in no package, so it would survive if the new build were unpacked over the old
    // folder instead of replacing it.
    std::ofstream(engine_root("1.0.0") / "left-by-the-user.txt") << "x";

    auto status = install_product(state, app, "tavelle-engine");

    ASSERT_TRUE(status) << status.error();
    EXPECT_FALSE(fs::exists(engine_root("1.0.0") / "left-by-the-user.txt"));
    EXPECT_TRUE(fs::exists(engine_root("1.0.0") / "engine.exe"));
    // An exact match on the names also shows that no staging folder was left beside the version
    // folder.
    EXPECT_THAT(names_in(paths.product_folder("tavelle-engine")), ElementsAre("1.0.0"));
}

TEST_F(InstallProduct, AnUpdateLeavesOnlyTheNewVersionAndRemovesStrayStagingFolders) {
    publish_engine("1.0.0");
    ASSERT_TRUE(install_product(state, app, "tavelle-engine"));
    // 0.9.0 is neither installed nor being installed, so the cleanup has to find leftover staging
    // folders of other versions too.
    fs::create_directories(paths.staging_folder("tavelle-engine", "0.9.0") / "half");
    publish_engine("1.1.0");

    auto status = install_product(state, app, "tavelle-engine");

    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->installed->version, "1.1.0");
    EXPECT_THAT(names_in(paths.product_folder("tavelle-engine")), ElementsAre("1.1.0"));
    EXPECT_EQ(state_file().find("tavelle-engine")->version, "1.1.0");
}

TEST_F(InstallProduct, AnOlderReleaseNeverReplacesTheInstalledCopy) {
    publish_engine("2.0.0");
    ASSERT_TRUE(install_product(state, app, "tavelle-engine"));
    // Publishing again makes 1.0.0 the release on offer, although 2.0.0 is already installed.
    publish_engine("1.0.0");

    const auto older = install_product(state, app, "tavelle-engine");
    ASSERT_FALSE(older);
    EXPECT_EQ(older.error(), "Tavelle Engine 2.0.0 is installed, and the download server offers "
                             "only the older 1.0.0, so the installed copy was kept.");
    EXPECT_EQ(state_file().find("tavelle-engine")->version, "2.0.0");
    EXPECT_EQ(testing::read_file(engine_root("2.0.0") / "data" / "scene.txt"), "scene 2.0.0");
    EXPECT_THAT(names_in(paths.product_folder("tavelle-engine")), ElementsAre("2.0.0"));
    // The refusal has to come from comparing versions before the download, so the older package
    // must not appear among the requests.
    for (const auto& request : bucket.requests())
        EXPECT_NE(request["path"], engine_package("1.0.0"));

    // Once the copy is gone, the older release is what there is to install.
    fs::remove_all(paths.version_folder("tavelle-engine", "2.0.0"));
    // The record of 2.0.0 has not been removed from state.json, so a record whose folder is gone
    // must not hold back the older release.
    const auto reinstalled = install_product(state, app, "tavelle-engine");
    ASSERT_TRUE(reinstalled) << reinstalled.error();
    EXPECT_EQ(reinstalled->installed->version, "1.0.0");
}

TEST_F(InstallProduct, RefusesIdsOutsideTheCatalogueWithoutRegisteringThem) {
    // Each id is a near miss: launcher is one the table of installs accepts, Tavelle-Engine
    // differs only in case, and pc-module is the name under which the bucket publishes gaming-hub.
    for (std::string_view id : {"launcher", "Tavelle-Engine", "", "pc-module"}) {
        auto status = install_product(state, app, id);
        ASSERT_FALSE(status) << id;
        EXPECT_EQ(status.error(), "Unknown product.");
        EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, id)) << id;
    }
    EXPECT_TRUE(bucket.requests().empty()) << "nothing is fetched for an unknown id";
}

TEST_F(InstallProduct, AnUnpublishedProductIsNamedInTheAnswer) {
    // Nothing was published for this id, which must read differently from a server that fails.
    auto status = install_product(state, app, "tavelle-zerith");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Tavelle Zerith IDE has no published build yet.");
    EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "tavelle-zerith"));
    // An install that ends before anything is placed does not even create the state file.
    EXPECT_FALSE(fs::exists(paths.state_file()));
}

TEST_F(InstallProduct, AFailedFetchOrDownloadEndsWithItsOwnSentence) {
    // The hub's release information lies under pc-module on the bucket, so the fault goes there
    // while the install asks for gaming-hub.
    bucket.fault("/pc-module/latest.json", {{"status", 500}});
    auto status = install_product(state, app, "gaming-hub");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "The download server answered with status 500.");

    publish_engine("1.0.0");
    // The release information is intact and only the package is missing, so this failure comes one
    // step later and gets the download's sentence, without the status number.
    bucket.fault(engine_package("1.0.0"), {{"status", 404}});
    status = install_product(state, app, "tavelle-engine");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "The download was interrupted. Check your connection and try again.");
    // The product folder must not appear before there is a package to unpack.
    EXPECT_FALSE(fs::exists(paths.product_folder("tavelle-engine")));
    EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "tavelle-engine"));
}

TEST_F(InstallProduct, ADamagedArchiveLeavesNoStagingFolderAndKeepsTheOlderVersion) {
    publish_engine("1.0.0");
    ASSERT_TRUE(install_product(state, app, "tavelle-engine"));
    // A "ZIP" that is not one, published with its true size and checksum.
    publish({"tavelle-engine", "1.1.0", "installer", "--file-name", "broken.zip"});

    // The checksum matches, so the download succeeds and the failure comes from unpacking, after
    // the older version has been installed and recorded.
    auto status = install_product(state, app, "tavelle-engine");

    ASSERT_FALSE(status);
    EXPECT_THAT(status.error(), ::testing::StartsWith("The build could not be unpacked: "));
    // The older version's folder is still the only one: the failed unpacking took its staging
    // folder with it and never touched 1.0.0.
    EXPECT_THAT(names_in(paths.product_folder("tavelle-engine")), ElementsAre("1.0.0"));
    EXPECT_EQ(state_file().find("tavelle-engine")->version, "1.0.0");
    EXPECT_THAT(names_in(paths.downloads_folder()), ::testing::IsEmpty());
}

// Unpacking and placing report a kind and a detail; the install answers with these sentences.
TEST(InstallSentences, EachWayABuildCannotBePlacedHasItsSentence) {
    // Only some kinds show the detail. not_unpacked and not_moved wrap it in a sentence and add
    // the full stop, in_use drops it, and not_listed passes it through as it is.
    const struct {
        PlacingError error;
        const char* sentence;
    } cases[] = {
        {{PlacingErrorKind::not_unpacked, "the archive holds an unsafe path: ../escape.txt"},
         "The build could not be unpacked: the archive holds an unsafe path: ../escape.txt."},
        {{PlacingErrorKind::not_unpacked,
          "the archive is damaged: invalid Zip archive: Could not find central directory end"},
         "The build could not be unpacked: the archive is damaged: invalid Zip archive: Could not "
         "find central directory end."},
        {{PlacingErrorKind::not_unpacked, "the archive is larger than the launcher allows"},
         "The build could not be unpacked: the archive is larger than the launcher allows."},
        // What kept the old folder in place is not the user's business: something in it is open.
        {{PlacingErrorKind::in_use, "Permission denied (os error 13)"},
         "The installed copy is in use. Close it and try again."},
        {{PlacingErrorKind::not_moved, "No such file or directory (os error 2)"},
         "The unpacked files could not be moved into place (No such file or directory (os error "
         "2))."},
        {{PlacingErrorKind::not_listed, "Permission denied (os error 13)"},
         "Permission denied (os error 13)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sentences::placing_sentence(c.error), c.sentence) << c.error.text;
}

TEST_F(InstallProduct, AStateFileThatCannotBeSavedKeepsEveryVersionFolder) {
    publish_engine("1.0.0");
    ASSERT_TRUE(install_product(state, app, "tavelle-engine"));
    publish_engine("1.1.0");
    // A folder where the state file's replacement is written first: saving cannot succeed.
    fs::create_directories(paths.data_folder / "state.json.tmp" / "in-the-way");

    // The new version is unpacked and placed as usual; only the saving of its record fails.
    auto status = install_product(state, app, "tavelle-engine");

    ASSERT_FALSE(status);
    // The system's wording and error number differ between platforms, so only the shape of the
    // sentence is checked.
    EXPECT_THAT(
        status.error(),
        testing::FullyMatches(R"(The install could not be recorded \(.+ \(os error \d+\)\)\.)"));
    // The old record still points at 1.0.0, so older folders may be removed only after the new
    // record is saved. Removing them earlier would leave the record pointing at nothing.
    EXPECT_THAT(names_in(paths.product_folder("tavelle-engine")), ElementsAre("1.0.0", "1.1.0"));
    EXPECT_EQ(state_file().find("tavelle-engine")->version, "1.0.0") << "the old record stays";
    EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "tavelle-engine"));
}

TEST_F(InstallProduct, ASetupRunsToItsEndAndItsExitCodeIsNotAFailure) {
    if (kTargetPlatform.setup_programs == SetupPrograms::refused)
        GTEST_SKIP() << testing::kSetupProgramsRunOnWindows;
    // Exit code 3 has to give the same answer as 0: the install waits for the setup to end but
    // does not judge its result.
    for (int exit_code : {0, 3}) {
        publish({"pc-module", "2.0.0", "installer", "--exit-code", std::to_string(exit_code)});
        auto status = install_product(state, app, "gaming-hub");
        ASSERT_TRUE(status) << status.error();
        EXPECT_EQ(status->availability, Availability::available);
        EXPECT_EQ(status->installed, std::nullopt) << "nothing is recorded for a setup";
    }
    EXPECT_EQ(lines_of(setup_log), (std::vector<std::string>{"setup ran", "setup ran"}));
    EXPECT_THAT(app.phases("gaming-hub"),
                ElementsAre("downloading", "installing", "downloading", "installing"));
    // Keeps only the installing events, of which there must be one for each of the two runs.
    auto installing = app.events();
    std::erase_if(installing, [](const auto& e) { return e.payload["phase"] != "installing"; });
    ASSERT_EQ(installing.size(), 2u);
    // A running setup has no byte counts to report, so the event keeps its usual members with both
    // counts at zero.
    EXPECT_EQ(installing[0].payload,
              nlohmann::json::parse(
                  R"({"id":"gaming-hub","phase":"installing","received":0,"total":0})"));
    EXPECT_THAT(names_in(paths.downloads_folder()), ::testing::IsEmpty());
    EXPECT_FALSE(fs::exists(paths.state_file()));
}

TEST_F(InstallProduct, ASetupProgramWhereNoneRunsIsNoBuildAndNothingIsFetched) {
    // The counterpart of the test above: it runs only where setup programs are refused.
    if (kTargetPlatform.setup_programs == SetupPrograms::run)
        GTEST_SKIP() << "this build runs setup programs";
    publish({"pc-module", "2.0.0", "installer"});
    const std::string reason = "The release information failed a safety check: release manifest "
                               "was rejected: no Linux x64 build.";

    // The refresh itself succeeds and carries the reason as the status message, whereas the
    // install below fails with the same text as its error.
    auto status = refresh_product(state, "gaming-hub");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->availability, Availability::unreachable);
    EXPECT_EQ(status->message, reason);
    EXPECT_EQ(status->latest, std::nullopt);

    // The install is refused while reading the release information, before any package is
    // requested, so no event is sent and the id is free afterwards.
    auto install = install_product(state, app, "gaming-hub");
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), reason);
    EXPECT_TRUE(app.events().empty()) << "no download began";
    EXPECT_TRUE(lines_of(setup_log).empty());
    EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "gaming-hub"));
}

TEST_F(InstallProduct, CancelDuringTheDownloadEndsTheInstallAndFreesTheId) {
    publish_engine("1.0.0");
    // Without the slow-down the small package could be complete before the cancel arrives.
    slow_down(engine_package("1.0.0"));
    auto install = std::async(std::launch::async,
                              [&] { return install_product(state, app, "tavelle-engine"); });
    // A cancel for an id that is not registered is ignored, so cancelling before this phase is
    // seen could be lost and the install would then succeed.
    ASSERT_TRUE(app.wait_for_phase("tavelle-engine", "downloading"));

    cancel_install(state, "tavelle-engine");

    // Waits for the install to return, so the checks below see the table and the folders after its
    // cleanup.
    auto status = install.get();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Download cancelled.");
    EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "tavelle-engine"));
    EXPECT_FALSE(fs::exists(paths.product_folder("tavelle-engine")));

    // An empty set of fault settings takes the place of the slow-down, so the second install
    // downloads normally. It also shows that the earlier cancel does not carry over to a new
    // install.
    bucket.fault(engine_package("1.0.0"), nlohmann::json::object());
    auto again = install_product(state, app, "tavelle-engine");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->installed->version, "1.0.0");
}

TEST_F(InstallProduct, ASecondInstallOfTheSameIdIsRefusedAndTheFirstGoesOn) {
    publish_engine("1.0.0");
    slow_down(engine_package("1.0.0"));
    auto first = std::async(std::launch::async,
                            [&] { return install_product(state, app, "tavelle-engine"); });
    // Makes sure the first install holds the id; otherwise the second call could register it first
    // and the roles would be swapped.
    ASSERT_TRUE(app.wait_for_phase("tavelle-engine", "downloading"));

    auto second = install_product(state, app, "tavelle-engine");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "This is already being installed.");
    // Uninstalling respects the same running install. That it is refused here also shows that the
    // rejected second install did not take the first one's entry with it.
    auto removal = uninstall_product(state, "tavelle-engine");
    ASSERT_FALSE(removal);
    EXPECT_EQ(removal.error(), "Wait for the current install to finish.");

    auto status = first.get();
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->installed->version, "1.0.0");
}

TEST_F(InstallProduct, CancelWhileTheSetupRunsChangesNothing) {
    if (kTargetPlatform.setup_programs == SetupPrograms::refused)
        GTEST_SKIP() << testing::kSetupProgramsRunOnWindows;
    // The sleep keeps the setup running long enough for the cancel to arrive while it is still at
    // work.
    publish({"pc-module", "2.0.0", "installer", "--sleep", "1.5"});
    auto install =
        std::async(std::launch::async, [&] { return install_product(state, app, "gaming-hub"); });
    ASSERT_TRUE(app.wait_for_phase("gaming-hub", "installing"));

    // The id is registered, so the request does reach a running install, but once the setup has
    // started it must no longer change the outcome.
    cancel_install(state, "gaming-hub");
    cancel_install(state, "tavelle-engine"); // not running: ignored

    auto status = install.get();
    ASSERT_TRUE(status) << status.error();
    // One line in the log means that the setup ran once and was not started again after the
    // cancel.
    EXPECT_EQ(lines_of(setup_log), std::vector<std::string>{"setup ran"});
}

TEST_F(InstallProduct, InstallsOfTwoProductsAtOnceKeepBothRecords) {
    publish_engine("1.0.0");
    publish(
        {"tavelle-zerith", "3.0.0", "archive", "--entry", "ide.exe=ide", "--launch", "ide.exe"});
    // Both installs change the same state.json. If each read it, added its record and saved
    // without excluding the other, the later save would drop the earlier record. The timing
    // differs from run to run, hence several rounds; the first starts without a state file and the
    // later ones replace existing copies.
    for (int round = 0; round < 3; ++round) {
        auto engine = std::async(std::launch::async,
                                 [&] { return install_product(state, app, "tavelle-engine"); });
        auto zerith = std::async(std::launch::async,
                                 [&] { return install_product(state, app, "tavelle-zerith"); });
        ASSERT_TRUE(engine.get());
        ASSERT_TRUE(zerith.get());
        // Read only after both installs have returned, so the file is in its final state for the
        // round.
        auto file = state_file();
        EXPECT_TRUE(file.find("tavelle-engine")) << "round " << round;
        EXPECT_TRUE(file.find("tavelle-zerith")) << "round " << round;
    }
}

TEST_F(InstallProduct, ProductsWhosePackagesShareAFileNameDownloadApart) {
    // Both packages are called setup.zip but hold different programs, so a shared download path
    // would let one overwrite or delete the other's file.
    publish({"tavelle-engine", "1.0.0", "archive", "--file-name", "setup.zip", "--entry",
             "engine.exe=engine", "--launch", "engine.exe"});
    publish({"tavelle-zerith", "3.0.0", "archive", "--file-name", "setup.zip", "--entry",
             "ide.exe=ide", "--launch", "ide.exe"});
    // Slow enough that both downloads are under way at the same time.
    for (const std::string path : {"/tavelle-engine/setup.zip", "/tavelle-zerith/setup.zip"})
        bucket.fault(path, {{"piece", 128}, {"interval", 0.05}});

    auto engine = std::async(std::launch::async,
                             [&] { return install_product(state, app, "tavelle-engine"); });
    auto zerith = std::async(std::launch::async,
                             [&] { return install_product(state, app, "tavelle-zerith"); });
    // Both results are collected before any assertion, so a failure of one does not end the test
    // while the other's answer is still unread.
    const auto engine_status = engine.get();
    const auto zerith_status = zerith.get();

    ASSERT_TRUE(engine_status) << engine_status.error();
    ASSERT_TRUE(zerith_status) << zerith_status.error();
    // These archives have no top folder, so the program lies directly in the version folder. Its
    // text tells whether each product received its own package.
    EXPECT_EQ(testing::read_file(paths.version_folder("tavelle-engine", "1.0.0") / "engine.exe"),
              "engine");
    EXPECT_EQ(testing::read_file(paths.version_folder("tavelle-zerith", "3.0.0") / "ide.exe"),
              "ide");
    EXPECT_THAT(names_in(paths.downloads_folder()), ::testing::IsEmpty());
}

TEST_F(InstallProduct, AnInstallRacingTheUninstallOfAnotherProductLosesNoRecord) {
    publish_engine("1.0.0");
    publish(
        {"tavelle-zerith", "3.0.0", "archive", "--entry", "ide.exe=ide", "--launch", "ide.exe"});
    for (int round = 0; round < 3; ++round) {
        // The previous round removed this product, so it is installed again to give the uninstall
        // something to take away.
        ASSERT_TRUE(install_product(state, app, "tavelle-zerith"));
        // One side adds a record while the other removes one. Working from a stale copy of the
        // file, the install would bring back the removed tavelle-zerith, or the uninstall would
        // lose the new tavelle-engine.
        auto install = std::async(std::launch::async,
                                  [&] { return install_product(state, app, "tavelle-engine"); });
        auto removal = std::async(std::launch::async,
                                  [&] { return uninstall_product(state, "tavelle-zerith"); });
        ASSERT_TRUE(install.get());
        ASSERT_TRUE(removal.get());
        auto file = state_file();
        // Checking both directions catches either side overwriting the other, whichever of them
        // saved last.
        EXPECT_TRUE(file.find("tavelle-engine")) << "round " << round;
        EXPECT_FALSE(file.find("tavelle-zerith")) << "round " << round;
    }
}

} // namespace
} // namespace velmora
