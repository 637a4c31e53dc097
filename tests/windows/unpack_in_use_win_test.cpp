// Placing over a version folder whose program is running: Windows refuses to delete a file
// that is open without delete sharing.

#include "core/utf.h"
#include "tests/unit/unpack_test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(UnpackInUse, KeepsTheStagingFolderWhenAFileOfTheOldVersionIsOpen) {
    velmora::testing::UnpackPlace place;
    ASSERT_TRUE(create_folders(place.version / "bin"));
    const fs::path program = place.version / "bin" / "app.exe";
    ASSERT_TRUE(write_whole_file(program, "running"));
    HANDLE open_file = CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(open_file, INVALID_HANDLE_VALUE);
    auto root = place.unpack("single_folder.zip");
    CloseHandle(open_file);

    ASSERT_FALSE(root);
    EXPECT_EQ(root.error(), "The installed copy is in use. Close it and try again.");
    EXPECT_EQ(velmora::testing::read_tree(place.staging).size(), 4u);
    EXPECT_TRUE(fs::exists(program));
}

} // namespace
} // namespace velmora
