/*
 * Runs allow_execution on real files and folders in a temporary folder and reads the permission
 * bits back from the file system.
 */
#include "src/service/executable_permission.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Each read bit brings the execute bit of the same class: 0640 gains 0100 for the owner and 0010
// for the group, giving 0750, while others, who cannot read, gain nothing.
TEST(AllowExecution, ExecuteFollowsReadAndNothingElseChanges) {
    testing::TempFolder temp;
    const struct {
        fs::perms before;
        fs::perms after;
    } cases[] = {
        {fs::perms(0644), fs::perms(0755)},
        {fs::perms(0600), fs::perms(0700)},
        {fs::perms(0640), fs::perms(0750)},
        {fs::perms(0755), fs::perms(0755)},
    };
    for (const auto& [before, after] : cases) {
        auto file = temp / "setup.exe";
        std::ofstream(file) << "#!/bin/sh\n";
        fs::permissions(file, before);
        allow_execution(file);
        EXPECT_EQ(fs::status(file).permissions(), after) << std::oct << int(before);
        fs::remove(file);
    }
}

TEST(AllowExecution, LeavesFoldersAndMissingFilesAlone) {
    testing::TempFolder temp;
    fs::create_directory(temp / "folder");
    fs::permissions(temp / "folder", fs::perms(0700));
    allow_execution(temp / "folder");
    // The call has to return without throwing and without creating the file.
    allow_execution(temp / "missing.exe");
    EXPECT_EQ(fs::status(temp / "folder").permissions(), fs::perms(0700));
    EXPECT_FALSE(fs::exists(temp / "missing.exe"));
}

} // namespace
} // namespace velmora
