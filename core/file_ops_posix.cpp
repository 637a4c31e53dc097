#include "core/file_ops.h"
#include "core/os_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> last_failure() {
    return fail(describe_last_os_error());
}

} // namespace

Described<void> create_folders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return fail(describe_os_error(error));
    return {};
}

Described<void> rename_path(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return last_failure();
    return {};
}

Described<void> remove_tree(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error)
        return fail(describe_os_error(error));
    return {};
}

Described<std::string> read_whole_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return last_failure();
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            auto failure = last_failure();
            ::close(fd);
            return failure;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

struct FileWriter::Handle {
    int fd = -1;
};

FileWriter::FileWriter(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
FileWriter::FileWriter(FileWriter&&) noexcept = default;
FileWriter& FileWriter::operator=(FileWriter&&) noexcept = default;

FileWriter::~FileWriter() {
    if (m_handle && m_handle->fd >= 0)
        ::close(m_handle->fd);
}

Described<FileWriter> FileWriter::create(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return last_failure();
    return FileWriter(std::make_unique<Handle>(Handle{fd}));
}

Described<void> FileWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(m_handle->fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return last_failure();
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
        m_written += static_cast<std::uint64_t>(put);
    }
    return {};
}

Described<void> FileWriter::sync() {
    if (::fsync(m_handle->fd) != 0)
        return last_failure();
    return {};
}

Described<void> FileWriter::close() {
    const int fd = std::exchange(m_handle->fd, -1);
    if (::close(fd) != 0)
        return last_failure();
    return {};
}

} // namespace velmora
