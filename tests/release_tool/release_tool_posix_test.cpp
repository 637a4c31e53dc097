// What only a POSIX system shows of velmora-release: the private key's permissions.

#include "core/utf.h"
#include "tests/release_tool/tool_runner.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmora {
namespace {

TEST(ReleaseToolPosix, ThePrivateKeyIsTheOwnersAloneWhateverTheUmask) {
    testing::TempFolder folder;
    const mode_t previous = ::umask(0);
    const auto made = testing::run_tool({"keygen", path_to_utf8(folder / "release.key")});
    ::umask(previous);
    ASSERT_EQ(made.status, release_tool::ExitStatus::success) << made.err;
    struct stat status {};
    ASSERT_EQ(::stat((folder / "release.key").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A link planted where the key goes is not followed.
    ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), (folder / "planted.key").c_str()), 0);
    const auto planted = testing::run_tool({"keygen", path_to_utf8(folder / "planted.key")});
    EXPECT_EQ(planted.status, release_tool::ExitStatus::failed);
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
}

} // namespace
} // namespace velmora
