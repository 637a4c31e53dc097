// Paths beyond MAX_PATH through unpacking, renaming and removing. Wine does not enforce the
// limit, so these show that the long form reaches Windows intact; which form is built is checked
// by the table of tests/core/system/long_path_test.cpp.

#include "core/system/file_ops.h"
#include "core/system/long_path.h"
#include "core/text/utf.h"
#include "tests/support/unpack_test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A folder inside `base` whose path is more than 300 characters long.
fs::path deep_folder(const fs::path& base) {
    fs::path deep = base;
    while (deep.native().size() <= 300)
        deep /= L"a-rather-long-folder-name-0123456789";
    return deep;
}

TEST(LongPaths, UnpackRenameAndRemoveWorkBeyondMaxPath) {
    velmora::testing::TempFolder temp;
    const fs::path product = deep_folder(temp.path()) / L"tavelle-engine";
    ASSERT_GT(product.native().size(), 300u);
    const UnpackRequest request{"tavelle-engine",
                                velmora::testing::zip_fixture("single_folder.zip"),
                                product / L"1.4.0.partial", product / L"1.4.0"};
    velmora::testing::RecordingSink sink;

    // Twice: the second time the first copy is moved aside, where it stays until the caller has
    // recorded the new one; the removal below takes it with the rest.
    for (int round = 0; round < 2; ++round) {
        auto root = unpack_and_place(request, sink);
        ASSERT_TRUE(root) << root.error().text;
        EXPECT_EQ(*root, product / L"1.4.0" / L"product");
        EXPECT_EQ(read_whole_file(*root / L"bin" / L"app.txt"), "app\n");
    }
    EXPECT_NE(GetFileAttributesW(windows_long_path((product / L".1.4.0.old-1").native()).c_str()),
              INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(rename_path(product / L"1.4.0", product / L"renamed"));
    EXPECT_EQ(read_whole_file(product / L"renamed" / L"product" / L"readme.txt"), "readme\n");
    ASSERT_TRUE(remove_tree(temp.path() / L"a-rather-long-folder-name-0123456789"));
    EXPECT_FALSE(fs::exists(temp.path() / L"a-rather-long-folder-name-0123456789"));
}

} // namespace
} // namespace velmora
