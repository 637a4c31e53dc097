#include "core/system/file_ops.h"
#include "core/system/os_error.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> last_failure() {
    return fail(describe_last_os_error());
}

// Keeps the first failure of a walk that goes on past failures.
void note(Described<void>& first, Described<void> outcome) {
    if (first && !outcome)
        first = std::move(outcome);
}

void remove_named_entry(int parent, const char* name, Described<void>& first);

// The names in an open folder, "." and ".." left out. The names are gathered first, so removing
// entries never disturbs the listing.
std::vector<std::string> folder_names(int folder, Described<void>& first) {
    std::vector<std::string> names;
    const int listing_fd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
    if (!listing) {
        note(first, last_failure());
        if (listing_fd >= 0)
            ::close(listing_fd);
        return names;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    if (errno != 0)
        note(first, last_failure());
    ::closedir(listing);
    return names;
}

// Empties the folder `name` in `parent` through a descriptor opened without following links,
// then removes the folder itself. Should the folder have been swapped for a link since it was
// looked at, the open fails and only the link is removed.
void remove_named_folder(int parent, const char* name, Described<void>& first) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        if (errno == ENOENT)
            return;
        if (errno == ELOOP || errno == ENOTDIR) {
            // Removed as what it is now, once: a name swapped back and forth cannot keep the
            // walk going.
            if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT)
                note(first, last_failure());
            return;
        }
        note(first, last_failure()); // unreadable: an empty folder can still go
    } else {
        for (const std::string& child : folder_names(folder, first))
            remove_named_entry(folder, child.c_str(), first);
        ::close(folder);
    }
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
        note(first, last_failure());
}

// Removes what can be removed below and at `name` in the open folder `parent`. Everything is
// reached through the descriptor of the folder that holds it, never by a path from the top: a
// folder of the tree renamed or replaced by a link mid-walk cannot lead the walk elsewhere.
void remove_named_entry(int parent, const char* name, Described<void>& first) {
    struct stat status {};
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            note(first, last_failure());
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        remove_named_folder(parent, name, first);
        return;
    }
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return;
    if (errno == EISDIR) // a folder has taken the name since it was looked at
        remove_named_folder(parent, name, first);
    else
        note(first, last_failure());
}

// Reads an open file to its end and closes it.
Described<std::string> read_to_end(int fd) {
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

} // namespace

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
    fs::path named = path;
    if (!named.has_filename())
        named = named.parent_path(); // "a/b/" names "a/b"
    const fs::path parent_path = named.parent_path();
    int parent = AT_FDCWD;
    if (!parent_path.empty()) {
        parent = ::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0)
            return errno == ENOENT ? Described<void>() : last_failure();
    }
    Described<void> first;
    remove_named_entry(parent, named.filename().c_str(), first);
    if (parent != AT_FDCWD)
        ::close(parent);
    return first;
}

Described<std::vector<FolderEntry>> list_folder(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    for (; !error && listing != fs::directory_iterator(); listing.increment(error)) {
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
        if (errno == ENOENT)
            return std::nullopt;
        return last_failure();
    }
    auto content = read_to_end(fd);
    if (!content)
        return fail(std::move(content.error()));
    return std::optional<std::string>(std::move(*content));
}

Described<void> flush_written_batch(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return last_failure();
    const bool flushed = ::syncfs(fd) == 0;
    auto failure = flushed ? Described<void>() : last_failure();
    ::close(fd);
    return failure;
}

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

// A batch is flushed as a whole by flush_written_batch, so the durability changes nothing here.
Described<FileWriter> FileWriter::create(const fs::path& path, Durability) {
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
