// Placing over a version folder that cannot be removed. On Linux a read-only folder stands in
// for a running program; as root, which ignores permissions, the folder is made immutable.

#include "tests/unit/unpack_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

bool set_immutable(const fs::path& folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Makes a folder's entries impossible to remove for as long as it lives.
class Unremovable {
public:
    explicit Unremovable(fs::path folder) : m_folder(std::move(folder)) {
        fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
        if (::geteuid() == 0)
            m_immutable = set_immutable(m_folder, true);
    }
    ~Unremovable() {
        if (m_immutable)
            set_immutable(m_folder, false);
        fs::permissions(m_folder, fs::perms::owner_all);
    }
    bool works() const { return ::geteuid() != 0 || m_immutable; }

private:
    fs::path m_folder;
    bool m_immutable = false;
};

TEST(UnpackInUse, KeepsTheStagingFolderWhenTheOldVersionCannotBeRemoved) {
    velmora::testing::UnpackPlace place;
    ASSERT_TRUE(create_folders(place.version / "bin"));
    ASSERT_TRUE(write_whole_file(place.version / "bin" / "app.exe", "running"));
    ASSERT_TRUE(write_whole_file(place.version / "notes.txt", "removable"));
    {
        Unremovable guard(place.version / "bin");
        if (!guard.works())
            GTEST_SKIP() << "cannot make a folder unremovable here";
        auto root = place.unpack("single_folder.zip");
        ASSERT_FALSE(root);
        EXPECT_EQ(root.error(), "The installed copy is in use. Close it and try again.");
    }
    EXPECT_EQ(velmora::testing::read_tree(place.staging).size(), 4u); // the full staging folder
    EXPECT_TRUE(fs::exists(place.version / "bin" / "app.exe"));       // what resisted removal
}

} // namespace
} // namespace velmora
