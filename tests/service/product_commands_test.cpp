// launch_product, uninstall_product and the open commands on managed copies the test installs
// from the local bucket or writes into state.json itself.

#include "src/service/install.h"
#include "src/service/product_commands.h"
#include "tests/service/install_jobs_probe.h"
#include "tests/service/service_fixture.h"

#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Installs made through the bucket and records written straight into the state file both end up in
// the same state file, so a test can also set up a copy that has a record but no files.
class ProductCommands : public testing::ServiceTest {
protected:
    // Waits up to 10 s for the started program to write its lines.
    std::vector<std::string> wait_for_launch(std::size_t lines) {
        // 200 rounds of 50 ms make up the 10 s. A log that does not exist yet reads as no lines,
        // so polling may begin before the program has created it.
        for (int i = 0; i < 200; ++i) {
            auto written = lines_of(launch_log);
            if (written.size() >= lines)
                return written;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // After a timeout the lines written so far are returned, so the caller's matcher fails
        // with what did arrive.
        return lines_of(launch_log);
    }

    // The ASSERT leaves only this helper: a failed save marks the test as failed, but its body
    // goes on.
    void record(const std::string& id, const InstallRecord& record) {
        State file = state_file();
        file.put(id, record);
        ASSERT_TRUE(save_state(paths.state_file(), file));
    }
};

TEST_F(ProductCommands, LaunchPassesTheArgumentsInOrderAndRunsInTheRoot) {
    // The program lies in "Engine 1.0/bin" while the launch path is "bin/engine.exe", so the
    // expected root is the "Engine 1.0" folder inside the version folder. The empty and the
    // space-padded argument would show any dropping, trimming or joining.
    publish({"tavelle-engine", "1.0.0", "archive", "--program", "Engine 1.0/bin/engine.exe",
             "--launch", "bin/engine.exe", "--arg", "--product", "--arg", "Tavelle Engine", "--arg",
             "", "--arg", " spaced "});
    ASSERT_TRUE(install_product(state, app, "tavelle-engine"));

    auto launched = launch_product(state, "tavelle-engine");

    ASSERT_TRUE(launched) << launched.error();
    auto root = paths.version_folder("tavelle-engine", "1.0.0") / "Engine 1.0";
    // Five lines: the working folder, then four arguments. The empty argument arrives as a blank
    // line, which lines_of keeps.
    EXPECT_THAT(wait_for_launch(5),
                ElementsAre(root.string(), "--product", "Tavelle Engine", "", " spaced "));
}

TEST_F(ProductCommands, UninstallRemovesTheManagedCopyAndItsRecord) {
    publish({"tavelle-engine", "1.0.0", "archive", "--entry", "engine.exe=x", "--launch",
             "engine.exe"});
    ASSERT_TRUE(install_product(state, app, "tavelle-engine"));
    // This copy has no files on disk; its record is there to show that removing one product leaves
    // the others listed.
    record(
        "tavelle-zerith",
        {"2.0.0", (paths.version_folder("tavelle-zerith", "2.0.0")).string(), std::nullopt, {}, 5});

    auto status = uninstall_product(state, "tavelle-engine");

    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->installed, std::nullopt);
    // The release is still in the bucket, so the product goes back to being installable instead of
    // unpublished.
    EXPECT_EQ(status->availability, Availability::available);
    EXPECT_FALSE(fs::exists(paths.product_folder("tavelle-engine")));
    EXPECT_FALSE(state_file().find("tavelle-engine"));
    EXPECT_TRUE(state_file().find("tavelle-zerith")) << "other records stay";
    EXPECT_FALSE(testing::has_install_entry(*state.install_jobs, "tavelle-engine"));
    EXPECT_TRUE(install_product(state, app, "tavelle-engine")) << "installs may follow at once";
}

TEST_F(ProductCommands, UninstallOfACopyWhoseFolderIsGoneDropsTheRecord) {
    // Only the record is written, never the folder, so the uninstall finds nothing on disk to
    // remove. Nothing is published either, hence the unpublished state afterwards.
    record(
        "tavelle-engine",
        {"1.0.0", paths.version_folder("tavelle-engine", "1.0.0").string(), "engine.exe", {}, 5});

    auto status = uninstall_product(state, "tavelle-engine");

    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->installed, std::nullopt);
    EXPECT_EQ(status->availability, Availability::unpublished);
    EXPECT_FALSE(state_file().find("tavelle-engine"));
}

TEST_F(ProductCommands, UninstallOfAProductThatIsNotThereChangesNothing) {
    record("tavelle-zerith", {"2.0.0", "/somewhere", std::nullopt, {}, 5});
    // Comparing the raw text also catches a rewrite that keeps the same records but changes their
    // form.
    auto before = testing::read_file(paths.state_file());

    auto status = uninstall_product(state, "gaming-hub");

    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->installed, std::nullopt);
    EXPECT_EQ(testing::read_file(paths.state_file()), before);
}

TEST_F(ProductCommands, AFailedRecordRemovalIsReportedAndTheCopyStaysWhole) {
    publish({"tavelle-engine", "1.0.0", "archive", "--entry", "engine.exe=x"});
    ASSERT_TRUE(install_product(state, app, "tavelle-engine"));
    // The state file can still be read, but its replacement cannot be written.
    fs::create_directories(paths.data_folder / "state.json.tmp" / "in-the-way");

    auto status = uninstall_product(state, "tavelle-engine");

    ASSERT_FALSE(status);
    // The system's wording and error number differ between platforms, so the pattern fixes only
    // the sentence around them.
    EXPECT_THAT(
        status.error(),
        testing::FullyMatches(R"(The removal could not be recorded \(.+ \(os error \d+\)\)\.)"));
    EXPECT_TRUE(state_file().find("tavelle-engine")) << "the record stays, so it can be retried";
    // The copy the record names was put back, so it is still launchable.
    EXPECT_TRUE(fs::exists(paths.version_folder("tavelle-engine", "1.0.0") / "engine.exe"));
}

TEST_F(ProductCommands, OpenCommandsRefuseWhatTheyCannotShow) {
    auto unknown_link = open_link("Website");
    ASSERT_FALSE(unknown_link);
    EXPECT_EQ(unknown_link.error(), "Unknown link.");

    // A known product without a record and an id outside the catalogue get different sentences, so
    // both are checked.
    auto no_folder = open_product_folder(state, "tavelle-engine");
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error(), "The install folder is not known.");

    auto unknown = open_product_folder(state, "hub");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "Unknown product.");
}

} // namespace
} // namespace velmora
