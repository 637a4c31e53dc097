/*
 * Does folder and link work through std::filesystem, and reading, writing and flushing through raw
 * POSIX calls; failures return as text made from errno or the error code. Removal is a recursive
 * walk that carries on past failures and reports the earliest. FileWriter owns one descriptor from
 * create to close: write may be repeated, sync must come before close, and the destructor releases
 * a descriptor left open.
 */
#include "core/file_ops.h"
#include "core/os_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {
namespace fs = std::filesystem;

namespace {

// Reads errno, so it must run before any call that may change it, such as the close that follows a
// failed read.
std::unexpected<std::string> last_failure() {
    return fail(describe_last_os_error());
}

Described<void> describe_failure(const std::error_code& error) {
    if (error)
        return fail(describe_os_error(error));
    return {};
}

// Removes what can be removed below and at `path`; the first failure is kept in `first`.
void remove_entry(const fs::path& path, Described<void>& first) {
    // Keeps the earliest failure, since later ones often follow from it: a folder cannot go while
    // a child stays in it.
    auto note = [&](Described<void> outcome) {
        if (first && !outcome)
            first = std::move(outcome);
    };
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // Tested before error, because a missing path may set that too, and missing counts as removed.
    // The status is the link's own, so a link to a folder is removed and its target left alone.
    if (status.type() == fs::file_type::not_found)
        return;
    if (error)
        return note(describe_failure(error));
    if (status.type() == fs::file_type::directory) {
        // The names are gathered first, so removing entries never disturbs the listing.
        std::vector<fs::path> children;
        fs::directory_iterator entries(path, error);
        for (; !error && entries != fs::directory_iterator(); entries.increment(error))
            children.push_back(entries->path());
        note(describe_failure(error));
        for (const fs::path& child : children)
            remove_entry(child, first);
    }
    error.clear();
    fs::remove(path, error);
    note(describe_failure(error));
}

// Reads an open file to its end and closes it.
Described<std::string> read_to_end(int fd) {
    std::string content;
    char buffer[65536];
    for (;;) {
        // A regular file of 150,000 bytes typically arrives as 65,536, 65,536 and 18,928 bytes,
        // then 0 marks the end.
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

} // namespace

// lstat looks at the link itself, so a link whose target is gone still exists.
bool path_exists(const fs::path& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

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

Described<void> replace_file(const fs::path& from, const fs::path& to) {
    // A POSIX rename never waits for readers of the replaced file.
    return rename_path(from, to);
}

Described<void> remove_tree(const fs::path& path) {
    Described<void> first;
    remove_entry(path, first);
    return first;
}

Described<std::vector<FolderEntry>> list_folder(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    for (; !error && listing != fs::directory_iterator(); listing.increment(error)) {
        // A type that cannot be read does not end the listing; that entry becomes other, as does a
        // symbolic link, even one to a folder.
        std::error_code type_error;
        const auto type = listing->symlink_status(type_error).type();
        const auto kind = type == fs::file_type::directory ? FolderEntry::Kind::folder
                          : type == fs::file_type::regular ? FolderEntry::Kind::file
                                                           : FolderEntry::Kind::other;
        entries.push_back({listing->path().filename(), kind});
    }
    if (error)
        return fail(describe_os_error(error));
    return entries;
}

Described<std::optional<std::string>> read_file_if_present(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT gives nullopt; an empty file gives an empty string, and a refusal such as
        // EACCES is a failure.
        if (errno == ENOENT)
            return std::nullopt;
        return last_failure();
    }
    auto content = read_to_end(fd);
    if (!content)
        return fail(std::move(content.error()));
    return std::optional<std::string>(std::move(*content));
}

// Puts the folder's own entries on the disk, so that a file created or renamed in it keeps its
// name after a power cut; syncing the file does not promise that.
Described<void> sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return last_failure();
    const bool synced = ::fsync(fd) == 0;
    auto failure = synced ? Described<void>() : last_failure();
    ::close(fd);
    return failure;
}

Described<std::string> read_whole_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return last_failure();
    return read_to_end(fd);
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
        // write may take less than offered: if it accepts 6 of 10 bytes, 4 go round again and
        // m_written grows by 6. After a failure the count still includes what was accepted
        // earlier.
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
    // Cleared first, so the destructor cannot close the number again even when close fails; by
    // then it might belong to another file.
    const int fd = std::exchange(m_handle->fd, -1);
    if (::close(fd) != 0)
        return last_failure();
    return {};
}

} // namespace velmora
