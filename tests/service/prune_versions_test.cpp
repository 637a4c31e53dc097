/*
 * Checks, in a temporary folder, that pruning leaves a product's folder with just the version it
 * is told to keep. One test fills the folder with old, partial and stray entries and compares the
 * names that remain; the other prunes a folder that does not exist.
 */
#include "src/service/prune_versions.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Directory order is unspecified, so the names go into a set. A missing folder throws here.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(PruneOtherVersions, LeavesOnlyTheNewVersionFolderWithItsFiles) {
    testing::TempFolder temp;
    auto product = temp / "apps" / "tavelle-engine";
    testing::write_file(product / "1.0.0" / "bin" / "engine.exe", "x");
    testing::write_file(product / "1.1.0" / "engine.exe", "x");
    testing::write_file(product / "0.9.0.partial" / "half.txt",
                        "x"); // an interrupted install of another version
    // Shares its beginning with the kept "1.1.0", so sparing names by prefix would leave it
    // behind.
    testing::write_file(product / "1.1.0.partial" / "half.txt", "x");
    testing::write_file(product / "stray.txt", "x");
    testing::write_file(temp / "apps" / "gaming-hub" / "2.0.0" / "hub.exe", "x");

    prune_other_versions(product, product / "1.1.0");

    EXPECT_EQ(names_in(product), std::set<std::string>{"1.1.0"});
    EXPECT_TRUE(fs::exists(product / "1.1.0" / "engine.exe"));
    EXPECT_TRUE(fs::exists(temp / "apps" / "gaming-hub" / "2.0.0" / "hub.exe"))
        << "other products are never touched";
}

TEST(PruneOtherVersions, AMissingProductFolderPrunesNothingAndReportsNothing) {
    testing::TempFolder temp;
    // An exception would fail the test too, and the missing folder must not be created.
    prune_other_versions(temp / "apps" / "tavelle-engine",
                         temp / "apps" / "tavelle-engine" / "1.0");
    EXPECT_FALSE(fs::exists(temp / "apps"));
}

} // namespace
} // namespace velmora
