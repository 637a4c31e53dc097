// Placing over a version folder that something keeps in place. On Linux an unremovable folder
// stands in for a running program (tests/core/system/unremovable_posix.h).

#include "tests/core/system/unremovable_posix.h"
#include "tests/support/unpack_test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using velmora::testing::read_tree;
using velmora::testing::Unremovable;

// An installed copy of several files, the way a product leaves it.
void install_old_copy(const fs::path& version) {
    ASSERT_TRUE(create_folders(version / "bin"));
    ASSERT_TRUE(write_whole_file(version / "bin" / "app.exe", "running"));
    ASSERT_TRUE(write_whole_file(version / "a.txt", "first"));
    ASSERT_TRUE(write_whole_file(version / "notes.txt", "second"));
}

const std::map<std::string, std::string> kOldCopy = {
    {"a.txt", "first"}, {"bin/", ""}, {"bin/app.exe", "running"}, {"notes.txt", "second"}};

TEST(UnpackInUse, AnOldCopyThatCannotBeMovedIsLeftWhole) {
    velmora::testing::UnpackPlace place;
    install_old_copy(place.version);
    {
        // The version folder itself cannot be renamed.
        Unremovable guard(place.version);
        if (!guard.works())
            GTEST_SKIP() << "cannot make a folder unremovable here";
        auto root = place.unpack("single_folder.zip");
        ASSERT_FALSE(root);
        EXPECT_EQ(root.error().kind, PlacingErrorKind::in_use) << root.error();
    }
    EXPECT_EQ(read_tree(place.version), kOldCopy);            // every old file
    EXPECT_EQ(read_tree(place.staging).size(), 4u);           // the full staging folder
    EXPECT_EQ(read_tree(place.product).size(), 4u + 4u + 2u); // and nothing else
}

TEST(UnpackInUse, AnOldCopyWithAFolderThatResistsDeletionStillGoesAsideWhole) {
    velmora::testing::UnpackPlace place;
    install_old_copy(place.version);
    const fs::path aside = place.product / ".1.4.0.old-1";
    {
        // Something below the version folder cannot be removed; the folder can still be renamed.
        Unremovable guard(place.version / "bin");
        if (!guard.works())
            GTEST_SKIP() << "cannot make a folder unremovable here";
        auto root = place.unpack("single_folder.zip");
        guard.moved_to(aside / "bin");
        ASSERT_TRUE(root) << root.error();
        EXPECT_EQ(*root, place.version / "product");
    }
    // Nothing of the old copy is deleted before the caller has recorded the new one.
    EXPECT_EQ(read_tree(aside), kOldCopy);
    EXPECT_FALSE(fs::exists(place.staging));
    EXPECT_EQ(read_tree(place.version).count("product/"), 1u);
}

} // namespace
} // namespace velmora
