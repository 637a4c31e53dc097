/*
 * Reads a file in blocks through a POSIX descriptor that open() hands to a heap-allocated Handle,
 * whose destructor closes it. Moving a reader passes the descriptor on and leaves the old reader
 * with no Handle, so read() must not be called on it.
 */
#include "core/system/file_reader.h"
#include "core/system/os_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

struct FileReader::Handle {
    int fd = -1;
    ~Handle() {
        if (fd >= 0)
            ::close(fd);
    }
};

FileReader::FileReader(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;
FileReader::~FileReader() = default;

Described<FileReader> FileReader::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(describe_last_os_error());
    auto handle = std::make_unique<Handle>();
    handle->fd = fd;
    return FileReader(std::move(handle));
}

Described<std::size_t> FileReader::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(m_handle->fd, buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        // A signal that arrives before any data was read ends the call with EINTR; the read is
        // simply repeated.
        if (errno != EINTR)
            return fail(describe_last_os_error());
    }
}

} // namespace velmora
