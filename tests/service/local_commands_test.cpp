// The commands that work on what is already on the machine, with a temporary data folder and no
// release bucket (every status fetch fails quickly, which the answers show as "unreachable").
// They need no program of their own, so they run on Linux and, cross-built, under Wine.

#include "core/records/catalog.h"
#include "core/records/state_store.h"
#include "core/text/utf.h"
#include "src/service/install.h"
#include "src/service/product_commands.h"
#include "tests/service/install_jobs_probe.h"
#include "tests/support/fake_environment.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class NoProgressApp final : public AppHandle {
public:
    void emit(std::string_view, std::string) override {}
    void request_exit(int) override {}
};

class LocalCommands : public ::testing::Test {
protected:
    testing::TempFolder temp;
    AppState state = make_state();
    LauncherPaths paths{state.data_folder};

    AppState make_state() {
        AppState made;
        made.data_folder = temp / "Velmora" / "Launcher";
        made.launcher_version = "0.1.0";
        // A proxy on a port where nothing listens: the bucket is never reached.
        made.http_client =
            make_http_client({launcher_user_agent(),
                              testing::fake_environment({{"HTTPS_PROXY", "http://127.0.0.1:9"}})});
        return made;
    }

    void record(const std::string& id, InstallRecord record) {
        State file = load_state(paths.state_file());
        file.put(id, std::move(record));
        ASSERT_TRUE(save_state(paths.state_file(), file));
    }

    fs::path managed_copy(const std::string& id, const std::string& version) {
        auto root = paths.version_folder(id, version);
        fs::create_directories(root / "bin");
        std::ofstream(root / "bin" / "program.exe") << "program";
        record(id, {version, path_to_utf8(root), "bin/program.exe", {"--a"}, 7});
        return root;
    }
};

TEST_F(LocalCommands, UninstallRemovesTheWholeProductFolderAndOnlyItsRecord) {
    managed_copy("tavelle-engine", "1.0.0");
    fs::create_directories(paths.staging_folder("tavelle-engine", "0.9.0"));
    managed_copy("gaming-hub", "2.0.0");

    auto status = uninstall_product(state, "tavelle-engine");

    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->installed, std::nullopt);
    EXPECT_EQ(status->availability, Availability::unreachable);
    EXPECT_FALSE(fs::exists(paths.product_folder("tavelle-engine")));
    State file = load_state(paths.state_file());
    EXPECT_EQ(file.find("tavelle-engine"), nullptr);
    ASSERT_NE(file.find("gaming-hub"), nullptr);
    EXPECT_TRUE(fs::exists(paths.version_folder("gaming-hub", "2.0.0") / "bin" / "program.exe"));
    // The folder went aside and was deleted: nothing of it is left in the apps folder.
    std::vector<std::string> apps;
    for (const auto& entry : fs::directory_iterator(paths.apps_folder()))
        apps.push_back(path_to_utf8(entry.path().filename()));
    EXPECT_EQ(apps, std::vector<std::string>{"gaming-hub"});
}

TEST_F(LocalCommands, AnUninstallThatCannotBeRecordedPutsTheCopyBack) {
    auto root = managed_copy("tavelle-engine", "1.0.0");
    const State before = load_state(paths.state_file());
    // The new state file cannot be written: a folder holds its temporary name.
    fs::create_directories(state.data_folder / "state.json.tmp");

    auto status = uninstall_product(state, "tavelle-engine");

    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().starts_with("The removal could not be recorded ("))
        << status.error();
    EXPECT_EQ(load_state(paths.state_file()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(paths.apps_folder()), fs::directory_iterator()),
              1);
    std::ifstream program(root / "bin" / "program.exe");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(program), {}), "program");
}

TEST_F(LocalCommands, UninstallWaitsForARunningInstallAndTouchesNothing) {
    auto root = managed_copy("tavelle-engine", "1.0.0");
    auto before = load_state(paths.state_file());
    ASSERT_TRUE(state.install_jobs->begin("tavelle-engine"));

    auto status = uninstall_product(state, "tavelle-engine");

    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Wait for the current install to finish.");
    EXPECT_TRUE(fs::exists(root / "bin" / "program.exe"));
    EXPECT_EQ(load_state(paths.state_file()), before);
    EXPECT_TRUE(testing::has_install_entry(*state.install_jobs, "tavelle-engine"))
        << "the running install keeps its entry";
}

TEST_F(LocalCommands, AnUninstallHoldsBackInstallsOfTheSameProductOnly) {
    // What an install sees while an uninstall of the product is under way: the uninstall is
    // entered in the install jobs under the product's id.
    auto uninstalling = JobEntry::begin(*state.install_jobs, "tavelle-engine");
    ASSERT_TRUE(uninstalling);
    NoProgressApp app;
    auto install = install_product(state, app, "tavelle-engine");
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), "This is already being installed.");
    auto other = install_product(state, app, "gaming-hub");
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(),
              "The download server could not be reached. Check your connection and try again.");
}

TEST_F(LocalCommands, LaunchRefusesRecordsThatCannotBeStartedFrom) {
    auto root = paths.version_folder("tavelle-engine", "1.0.0");
    fs::create_directories(root);
    auto apps_old = state.data_folder / "apps-old" / "tavelle-engine";
    fs::create_directories(apps_old);
    std::ofstream(apps_old / "engine.exe") << "x";
    const InstallRecord cases[] = {
        {"1.0.0", path_to_utf8(root), std::nullopt, {}, 1},     // no launch path
        {"1.0.0", path_to_utf8(root), "engine.exe", {}, 1},     // the program file is missing
        {"1.0.0", path_to_utf8(apps_old), "engine.exe", {}, 1}, // beside the apps folder, not in it
    };
    for (const auto& bad : cases) {
        record("tavelle-engine", bad);
        auto launched = launch_product(state, "tavelle-engine");
        ASSERT_FALSE(launched) << bad.root;
        EXPECT_EQ(launched.error(),
                  "Tavelle Engine is not installed, or its program file is missing.");
    }
}

TEST_F(LocalCommands, UnknownIdsKeysAndMissingCopiesAreRefusedWithTheirSentences) {
    for (std::string_view id : {"launcher", "Tavelle-Engine", "pc-module", ""}) {
        EXPECT_EQ(launch_product(state, id).error(), "Unknown product.") << id;
        EXPECT_EQ(uninstall_product(state, id).error(), "Unknown product.") << id;
        EXPECT_EQ(open_product_folder(state, id).error(), "Unknown product.") << id;
    }
    EXPECT_EQ(open_product_folder(state, "tavelle-zerith").error(),
              "The install folder is not known.");
    for (std::string_view key : {"Website", "ACCOUNT", "", "docs"})
        EXPECT_EQ(open_link(key).error(), "Unknown link.") << key;

    cancel_install(state, "tavelle-engine"); // nothing runs: ignored
    EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "tavelle-engine"));
}

} // namespace
} // namespace velmora
