// Removing trees that hold something unremovable (tests/core/system/unremovable_posix.h).

#include "core/system/file_ops.h"
#include "tests/core/system/unremovable_posix.h"
#include "tests/support/regex_matcher.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using velmora::testing::FullyMatches;
using velmora::testing::TempFolder;
using velmora::testing::Unremovable;

TEST(FileOpsPosix, RemovesEverythingThatCanGoPastAnUnremovableEntry) {
    TempFolder temp;
    const fs::path tree = temp / "downloads";
    ASSERT_TRUE(create_folders(tree / "a-locked"));
    ASSERT_TRUE(write_whole_file(tree / "a-locked" / "held.part", "held"));
    ASSERT_TRUE(create_folders(tree / "b" / "c"));
    ASSERT_TRUE(write_whole_file(tree / "b" / "c" / "d.zip", "d"));
    ASSERT_TRUE(write_whole_file(tree / "z.part", "z"));
    Described<void> removed;
    {
        Unremovable guard(tree / "a-locked");
        if (!guard.works())
            GTEST_SKIP() << "cannot make a folder unremovable here";
        removed = remove_tree(tree);
    }
    ASSERT_FALSE(removed);
    EXPECT_THAT(removed.error(), FullyMatches(".+ \\(os error [0-9]+\\)"));
    EXPECT_TRUE(fs::exists(tree / "a-locked" / "held.part"));
    EXPECT_FALSE(fs::exists(tree / "b"));
    EXPECT_FALSE(fs::exists(tree / "z.part"));
}

TEST(FileOpsPosix, RemovesALinkNotWhatItPointsTo) {
    TempFolder temp;
    ASSERT_TRUE(create_folders(temp / "kept"));
    ASSERT_TRUE(write_whole_file(temp / "kept" / "file", "kept"));
    ASSERT_TRUE(create_folders(temp / "tree"));
    fs::create_directory_symlink(temp / "kept", temp / "tree" / "link");
    ASSERT_TRUE(remove_tree(temp / "tree"));
    EXPECT_FALSE(fs::exists(temp / "tree"));
    EXPECT_EQ(read_whole_file(temp / "kept" / "file"), "kept");

    // Nor does a listing take a link for the folder it points to.
    fs::create_directory_symlink(temp / "kept", temp / "link");
    const auto entries = list_folder(temp.path());
    ASSERT_TRUE(entries) << entries.error();
    for (const auto& entry : *entries)
        EXPECT_EQ(entry.kind,
                  entry.name == "link" ? FolderEntry::Kind::other : FolderEntry::Kind::folder);
}

} // namespace
} // namespace velmora
