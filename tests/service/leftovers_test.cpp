// What the set-up step clears from a data folder that an interrupted install, update or uninstall
// left behind, and what it puts back.

#include "core/records/catalog.h"
#include "core/records/state_store.h"
#include "core/system/file_ops.h"
#include "core/text/utf.h"
#include "src/service/leftovers.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// Every entry below `folder` by its relative path with "/" separators; folders end in "/".
Tree read_tree(const fs::path& folder) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = path_to_utf8(entry.path().lexically_relative(folder));
        std::replace(name.begin(), name.end(), '\\', '/');
        if (entry.is_directory())
            tree[name + "/"] = "";
        else
            tree[name] = read_whole_file(entry.path()).value_or("<unreadable>");
    }
    return tree;
}

class Leftovers : public ::testing::Test {
protected:
    velmora::testing::TempFolder temp;
    fs::path data = temp / "Launcher";
    LauncherPaths paths{data};
    StateLock lock;

    void file(const fs::path& relative, std::string_view text = "x") {
        ASSERT_TRUE(create_folders((data / relative).parent_path()));
        ASSERT_TRUE(write_whole_file(data / relative, text));
    }
    void record(std::string_view id, const fs::path& root_relative) {
        ASSERT_TRUE(lock.change(paths.state_file(), [&](State& state) {
            state.put(std::string(id),
                      {"1", path_to_utf8(data / root_relative), std::nullopt, {}, 0});
            return true;
        }));
    }
    Tree apps() { return read_tree(paths.apps_folder()); }
};

TEST_F(Leftovers, ClearsDownloadsStagingFoldersAndFinishedAsides) {
    file("downloads/engine.zip.part");
    file("downloads/hub/setup.exe");
    file("apps/tavelle-engine/2.0/bin/app.exe", "new");
    file("apps/tavelle-engine/2.0.partial/half.txt");     // an interrupted unpack
    file("apps/tavelle-engine/.2.0.old-1/bin/app.exe");   // the old copy, replaced
    file("apps/.tavelle-zerith.old-1/1.0/bin/app.exe");   // an uninstall whose record is gone
    file("apps/gaming-hub/1.0.partial/bin/app.exe", "a"); // a version named like a staging folder
    record("tavelle-engine", "apps/tavelle-engine/2.0");
    record("gaming-hub", "apps/gaming-hub/1.0.partial/bin");

    clear_leftovers(data, lock);

    EXPECT_FALSE(fs::exists(paths.downloads_folder()));
    EXPECT_EQ(apps(), (Tree{{"gaming-hub/", ""},
                            {"gaming-hub/1.0.partial/", ""},
                            {"gaming-hub/1.0.partial/bin/", ""},
                            {"gaming-hub/1.0.partial/bin/app.exe", "a"},
                            {"tavelle-engine/", ""},
                            {"tavelle-engine/2.0/", ""},
                            {"tavelle-engine/2.0/bin/", ""},
                            {"tavelle-engine/2.0/bin/app.exe", "new"}}));
}

TEST_F(Leftovers, PutsBackTheCopyARecordStillNames) {
    // A reinstall stopped between moving the old copy aside and placing the new one; an older
    // aside of the same version, half deleted, lies beside it.
    file("apps/tavelle-engine/.2.0.old-1/bin/half.txt", "half");
    file("apps/tavelle-engine/.2.0.old-2/bin/app.exe", "whole");
    file("apps/tavelle-engine/.2.0.old-2/a.txt", "whole");
    file("apps/tavelle-engine/2.0.partial/bin/app.exe", "new");
    record("tavelle-engine", "apps/tavelle-engine/2.0");
    // An uninstall stopped between moving the product folder aside and removing the record.
    file("apps/.gaming-hub.old-1/3.1/hub.exe", "hub");
    record("gaming-hub", "apps/gaming-hub/3.1");

    clear_leftovers(data, lock);

    EXPECT_EQ(apps(), (Tree{{"gaming-hub/", ""},
                            {"gaming-hub/3.1/", ""},
                            {"gaming-hub/3.1/hub.exe", "hub"},
                            {"tavelle-engine/", ""},
                            {"tavelle-engine/2.0/", ""},
                            {"tavelle-engine/2.0/a.txt", "whole"},
                            {"tavelle-engine/2.0/bin/", ""},
                            {"tavelle-engine/2.0/bin/app.exe", "whole"}}));
}

TEST_F(Leftovers, RemovesVersionFoldersNoRecordNamesOnlyWhenTheRecordsAreKnown) {
    // An update stopped between placing 2.0 and recording it; a product never recorded at all.
    file("apps/tavelle-engine/1.0/bin/app.exe", "recorded");
    file("apps/tavelle-engine/2.0/bin/app.exe", "placed");
    file("apps/gaming-hub/3.1/hub.exe", "placed");
    file("apps/tavelle-engine/notes.txt", "a file, not a version");
    record("tavelle-engine", "apps/tavelle-engine/1.0/bin");
    const Tree kept = {{"gaming-hub/", ""},
                       {"tavelle-engine/", ""},
                       {"tavelle-engine/1.0/", ""},
                       {"tavelle-engine/1.0/bin/", ""},
                       {"tavelle-engine/1.0/bin/app.exe", "recorded"},
                       {"tavelle-engine/notes.txt", "a file, not a version"}};

    // Without a state file, records may have been lost: every version folder stays.
    const fs::path saved = temp / "state.json.saved";
    ASSERT_TRUE(rename_path(paths.state_file(), saved));
    const Tree before = apps();
    clear_leftovers(data, lock);
    EXPECT_EQ(apps(), before);

    ASSERT_TRUE(rename_path(saved, paths.state_file()));
    clear_leftovers(data, lock);
    EXPECT_EQ(apps(), kept);
}

TEST_F(Leftovers, LeavesTheAppsFolderAloneWhenTheRecordsAreUnknown) {
    file("downloads/engine.zip.part");
    file("apps/tavelle-engine/.2.0.old-1/bin/app.exe");
    file("apps/tavelle-engine/2.0.partial/bin/app.exe");
    file("state.json", "{\"installs\": "); // damaged: which folders it names is unknown
    const Tree before = apps();

    clear_leftovers(data, lock);

    EXPECT_FALSE(fs::exists(paths.downloads_folder()));
    EXPECT_EQ(apps(), before);
}

TEST_F(Leftovers, AFolderWithNothingToClearIsFine) {
    clear_leftovers(data, lock); // no data folder at all
    EXPECT_FALSE(fs::exists(data));
    file("apps/stray-file");
    clear_leftovers(data, lock);
    EXPECT_EQ(apps(), (Tree{{"stray-file", "x"}}));
}

} // namespace
} // namespace velmora
