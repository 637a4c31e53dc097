#include "core/system/os_error.h"
#include "core/zip/zip_source.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

struct ArchiveFile::Handle {
    int fd = -1;
};

ArchiveFile::ArchiveFile(std::unique_ptr<Handle> handle, std::uint64_t size)
    : m_handle(std::move(handle)), m_size(size) {}
ArchiveFile::ArchiveFile(ArchiveFile&&) noexcept = default;
ArchiveFile& ArchiveFile::operator=(ArchiveFile&&) noexcept = default;

ArchiveFile::~ArchiveFile() {
    if (m_handle && m_handle->fd >= 0)
        ::close(m_handle->fd);
}

Described<ArchiveFile> ArchiveFile::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(describe_last_os_error());
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        auto failure = fail(describe_last_os_error());
        ::close(fd);
        return failure;
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return fail(describe_os_error(EISDIR));
    }
    return ArchiveFile(std::make_unique<Handle>(Handle{fd}),
                       static_cast<std::uint64_t>(info.st_size));
}

Described<std::size_t> ArchiveFile::read_at(std::uint64_t offset, std::span<char> buffer) const {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::pread(m_handle->fd, buffer.data() + done, buffer.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(describe_last_os_error());
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace velmora
