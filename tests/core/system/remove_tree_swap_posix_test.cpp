// A folder of a tree being removed is swapped for a link to a folder outside the tree in the
// middle of the removal, the race a hostile local user would try. The swap is made at an exact
// moment by this test program's own `unlinkat`, which the removal calls before reaching the real
// one: the first deletion inside the watched folder renames that folder away and puts a link to
// the outside folder in its place.

#include "core/system/file_ops.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <atomic>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Swap {
    fs::path folder;  // swapped at the first deletion below it
    fs::path moved;   // where the real folder goes
    fs::path outside; // what the link in its place points to
};

Swap g_swap;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_swapped{false};

fs::path descriptor_path(int fd) {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? fs::path() : path;
}

bool lies_below(const fs::path& path, const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
           folder.end();
}

void swap_when_inside(int dir) {
    if (!g_armed.load() || g_swapped.load() || !lies_below(descriptor_path(dir), g_swap.folder))
        return;
    std::error_code error;
    fs::rename(g_swap.folder, g_swap.moved, error);
    if (!error)
        fs::create_directory_symlink(g_swap.outside, g_swap.folder, error);
    g_swapped = !error;
}

} // namespace

extern "C" int unlinkat(int dir, const char* path, int flags) {
    static auto real =
        reinterpret_cast<int (*)(int, const char*, int)>(::dlsym(RTLD_NEXT, "unlinkat"));
    swap_when_inside(dir);
    return real(dir, path, flags);
}

namespace velmora {
namespace {

using velmora::testing::TempFolder;

TEST(RemoveTreeSwap, AFolderSwappedForALinkMidRemovalNeverLeadsOutsideTheTree) {
    TempFolder temp;
    const fs::path tree = temp / "staging";
    const fs::path outside = temp / "precious";
    // Both the folder being emptied and a folder below it are candidates for redirection: a walk
    // by path would follow "staging/a/sub" into "precious/sub" after the swap.
    ASSERT_TRUE(create_folders(tree / "a" / "sub"));
    ASSERT_TRUE(write_whole_file(tree / "a" / "first.txt", "1"));
    ASSERT_TRUE(write_whole_file(tree / "a" / "sub" / "second.txt", "2"));
    ASSERT_TRUE(create_folders(outside / "sub"));
    ASSERT_TRUE(write_whole_file(outside / "first.txt", "kept"));
    ASSERT_TRUE(write_whole_file(outside / "sub" / "second.txt", "kept"));

    g_swap = {fs::canonical(tree / "a"), fs::canonical(tree) / "a-moved", outside};
    g_armed = true;
    const auto removed = remove_tree(tree);
    g_armed = false;

    ASSERT_TRUE(g_swapped.load()) << "the removal never deleted anything inside staging/a";
    EXPECT_EQ(read_whole_file(outside / "first.txt"), "kept");
    EXPECT_EQ(read_whole_file(outside / "sub" / "second.txt"), "kept");
    // The link itself stands where the folder was: removing it as a folder fails, and says so.
    EXPECT_FALSE(removed);
    EXPECT_TRUE(fs::is_symlink(tree / "a"));
}

} // namespace
} // namespace velmora
