// Placing over a version folder whose program is running: Windows refuses to move or delete a
// file that is open without delete sharing.

#include "core/text/utf.h"
#include "tests/support/unpack_test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using velmora::testing::read_tree;
using Tree = std::map<std::string, std::string>;
using namespace std::chrono_literals;

const Tree kOldCopy = {
    {"a.txt", "first"}, {"bin/", ""}, {"bin/app.exe", "running"}, {"notes.txt", "second"}};

TEST(UnpackInUse, NoFileOfTheOldCopyIsLostWhileItsProgramRuns) {
    velmora::testing::UnpackPlace place;
    ASSERT_TRUE(create_folders(place.version / "bin"));
    const fs::path program = place.version / "bin" / "app.exe";
    ASSERT_TRUE(write_whole_file(place.version / "a.txt", "first"));
    ASSERT_TRUE(write_whole_file(program, "running"));
    ASSERT_TRUE(write_whole_file(place.version / "notes.txt", "second"));
    HANDLE open_file = CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(open_file, INVALID_HANDLE_VALUE);
    // The program keeps running: a short wait for it is enough to show what stays.
    auto root = place.unpack("single_folder.zip", UnpackSettings{.rename_wait = 200ms});
    CloseHandle(open_file);

    if (!root) {
        // Windows keeps a folder with an open file in it where it is: the old copy stands whole.
        EXPECT_EQ(root.error().kind, PlacingErrorKind::in_use) << root.error();
        EXPECT_EQ(read_tree(place.version), kOldCopy);
        EXPECT_EQ(read_tree(place.staging).size(), 4u);
    } else {
        // Where the folder could be moved, the old copy is whole in its aside folder, where it
        // stays until the new copy is recorded and the old one pruned.
        EXPECT_EQ(read_tree(place.version).count("product/bin/app.txt"), 1u);
        EXPECT_EQ(read_tree(place.product / ".1.4.0.old-1"), kOldCopy);
    }
}

} // namespace
} // namespace velmora
