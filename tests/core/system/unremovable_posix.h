#pragma once

// Makes a folder's entries impossible to remove (or the folder impossible to rename) on Linux, as
// a running program does on Windows. A read-only folder serves for ordinary users; root ignores
// permissions, so for root the folder is made immutable as well.

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace velmora::testing {

inline bool set_immutable(const std::filesystem::path& folder, bool on) {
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

// Holds the folder unremovable for as long as it lives.
class Unremovable {
public:
    explicit Unremovable(std::filesystem::path folder) : m_folder(std::move(folder)) {
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec);
        if (::geteuid() == 0)
            m_immutable = set_immutable(m_folder, true);
    }
    ~Unremovable() {
        if (m_immutable)
            set_immutable(m_folder, false);
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all);
    }
    Unremovable(const Unremovable&) = delete;
    Unremovable& operator=(const Unremovable&) = delete;

    bool works() const { return ::geteuid() != 0 || m_immutable; }

    // The folder was moved (with its parent) and is now at `place`.
    void moved_to(std::filesystem::path place) { m_folder = std::move(place); }

private:
    std::filesystem::path m_folder;
    bool m_immutable = false;
};

} // namespace velmora::testing
