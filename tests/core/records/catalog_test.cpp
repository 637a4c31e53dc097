/*
 * Checks the fixed list of products, the lookup by id and the paths where the launcher keeps its
 * files. The data folder is worked out from environment variables, which the tests pass in through
 * fake_environment instead of changing the real ones; LauncherPaths then joins the remaining paths
 * onto that folder.
 */
#include "core/records/catalog.h"
#include "core/text/utf.h"
#include "tests/support/fake_environment.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::fake_environment;

TEST(Catalog, ListsTheThreeProductsInLibraryOrder) {
    auto products = catalog();
    // ASSERT stops the test here, since indexing a shorter list below would be undefined.
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(products[0].id, "tavelle-engine");
    EXPECT_EQ(products[1].id, "tavelle-zerith");
    EXPECT_EQ(products[2].id, "gaming-hub");
    EXPECT_EQ(products[1].display_name, "Tavelle Zerith IDE");
    ASSERT_EQ(products[2].registry_match_names.size(), 1u);
    EXPECT_EQ(products[2].registry_match_names[0], "Orvanta");
}

TEST(Catalog, FindsTheGamingHubWithItsOwnBucketFolder) {
    auto hub = find_product("gaming-hub");
    ASSERT_TRUE(hub);
    EXPECT_EQ(hub->bucket_folder, "pc-module");
    EXPECT_EQ(hub->display_name, "Orvanta Gaming Hub");
}

TEST(Catalog, RefusesEveryIdThatIsNotExactlyACatalogueId) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the length: "gaming-hub\0"sv has 11 characters. As a plain C string it
    // would end at the NUL and equal the valid id.
    for (std::string_view id : {"Gaming-Hub"sv, " gaming-hub"sv, "gaming-hub "sv, "launcher"sv,
                                ""sv, "gaming-hub\0"sv, "tavelle"sv}) {
        auto found = find_product(id);
        EXPECT_FALSE(found) << "id: " << id;
    }
}

struct DataFolderCase {
    const char* name;
    std::map<std::string, std::string> environment;
    std::filesystem::path base; // empty: resolving must fail
};

// The first variable that is set and not empty wins, in the order of the test's name. Values are
// taken as they stand, so the one with spaces around it keeps them in the path.
TEST(DataFolder, FollowsLocalAppDataThenXdgThenHome) {
    const std::filesystem::path home = "home-of-ana";
    const DataFolderCase cases[] = {
        {"LOCALAPPDATA wins", {{"LOCALAPPDATA", "L"}, {"XDG_DATA_HOME", "X"}, {"HOME", "H"}}, "L"},
        {"empty LOCALAPPDATA counts as unset", {{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", "X"}}, "X"},
        {"only HOME", {{"HOME", "home-of-ana"}}, home / ".local" / "share"},
        {"empty XDG falls to HOME",
         {{"XDG_DATA_HOME", ""}, {"HOME", "home-of-ana"}},
         home / ".local" / "share"},
        {"values are not trimmed", {{"LOCALAPPDATA", " L "}}, " L "},
        {"nothing usable", {{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", ""}, {"HOME", ""}}, {}},
        {"nothing set", {}, {}},
    };
    for (const auto& c : cases) {
        auto folder = resolve_data_folder(fake_environment(c.environment));
        if (c.base.empty()) {
            ASSERT_FALSE(folder) << c.name;
            EXPECT_EQ(folder.error(), "the local application data folder could not be found");
        } else {
            ASSERT_TRUE(folder) << c.name;
            EXPECT_EQ(*folder, c.base / "Velmora" / "Launcher") << c.name;
        }
    }
}

TEST(DataFolder, KeepsNonAsciiNamesIntact) {
    auto folder = resolve_data_folder(fake_environment({{"HOME", "/home/zoë"}}));
    ASSERT_TRUE(folder);
    EXPECT_EQ(path_to_utf8(folder->filename()), "Launcher");
    // Four steps up undo Launcher, Velmora, share and .local, which leaves the value of HOME.
    EXPECT_EQ(path_to_utf8(folder->parent_path().parent_path().parent_path().parent_path()),
              "/home/zoë");
}

TEST(LauncherPaths, DerivesEveryPathFromTheDataFolder) {
    const std::filesystem::path data = std::filesystem::path("base") / "Velmora" / "Launcher";
    const LauncherPaths paths{data};
    EXPECT_EQ(paths.state_file(), data / "state.json");
    EXPECT_EQ(paths.apps_folder(), data / "apps");
    EXPECT_EQ(paths.product_folder("tavelle-engine"), data / "apps" / "tavelle-engine");
    EXPECT_EQ(paths.version_folder("tavelle-engine", "1.4.0"),
              data / "apps" / "tavelle-engine" / "1.4.0");
    // Staging sits beside the version folder, so putting a new version in place is a rename within
    // one parent folder.
    EXPECT_EQ(paths.staging_folder("tavelle-engine", "1.4.0"),
              data / "apps" / "tavelle-engine" / "1.4.0.partial");
    EXPECT_EQ(paths.downloads_folder(), data / "downloads");
}

} // namespace
} // namespace velmora
