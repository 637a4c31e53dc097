/*
 * Checks the names given to folders that are moved out of the way, and the move itself. Such a
 * name is a dot, the original name, `.old-` and a number. Parsing and formatting are tested as
 * inverses on a table, and move_aside then works on real folders inside a temporary one.
 */
#include "core/placing/aside_folder.h"
#include "core/system/file_ops.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using velmora::testing::TempFolder;

TEST(AsideFolder, ReadsOnlyItsOwnNames) {
    // The last `.old-` is the one that splits, so `.1.0.old-2.old-3` is number 3 of a folder named
    // `1.0.old-2`. The number must be plain digits that fit its type, and the original name may
    // not be empty.
    const struct {
        std::string_view name;
        std::optional<AsideName> aside;
    } cases[] = {
        {".1.4.0.old-1", AsideName{"1.4.0", 1}},
        {".tavelle-engine.old-12", AsideName{"tavelle-engine", 12}},
        {".1.0.old-2.old-3", AsideName{"1.0.old-2", 3}},
        {"1.4.0", std::nullopt},
        {"1.4.0.partial", std::nullopt},
        {"1.4.0.old-1", std::nullopt}, // a version may be called that; asides begin with "."
        {".1.4.0.old-", std::nullopt},
        {".1.4.0.old-x", std::nullopt},
        {".1.4.0.old-+1", std::nullopt},
        {".1.4.0.old-99999999999999999999999", std::nullopt},
        {"..old-1", std::nullopt},
        {".old-1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_aside_name(c.name), c.aside) << c.name;
        if (c.aside) {
            EXPECT_EQ(format_aside_name(*c.aside), c.name);
        }
    }
}

TEST(AsideFolder, MovesAFolderAsideUnderANewNumber) {
    TempFolder temp;
    ASSERT_TRUE(create_folders(temp / "1.0" / "bin"));
    ASSERT_TRUE(write_whole_file(temp / "1.0" / "bin" / "app", "app"));
    ASSERT_TRUE(create_folders(temp / ".1.0.old-4")); // a leftover that resisted deletion
    ASSERT_TRUE(create_folders(temp / ".2.0.old-9"));

    // Number 4 is taken for `1.0`, so the next is 5. The 9 belongs to `2.0` and does not count.
    auto aside = move_aside(temp / "1.0");
    ASSERT_TRUE(aside) << aside.error();
    EXPECT_EQ(*aside, temp / ".1.0.old-5");
    EXPECT_EQ(read_whole_file(*aside / "bin" / "app"), "app");
    EXPECT_FALSE(fs::exists(temp / "1.0"));

    auto missing = move_aside(temp / "1.0");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("(os error "), std::string::npos) << missing.error();
}

} // namespace
} // namespace velmora
