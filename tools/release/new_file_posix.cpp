/*
 * Creates a file under a name nobody uses yet and fills it with the given bytes. Once the open has
 * succeeded, a failure in the write loop, the sync or the close ends in an attempt to remove the
 * file.
 */
#include "core/system/os_error.h"
#include "tools/release/new_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::release_tool {
namespace {

Described<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // An interrupted call wrote nothing, so the same bytes are tried again.
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(describe_last_os_error());
        }
        // A write may take fewer bytes than offered: if 4 of 10 go out, the next round offers the
        // other 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0)
        return fail(describe_last_os_error());
    return {};
}

} // namespace

std::expected<void, Failure<NewFileError>>
create_new_file(const std::filesystem::path& path, std::string_view bytes, NewFileAccess access) {
    const mode_t mode = access == NewFileAccess::owner_only ? 0600 : 0666;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        // The kind is settled first, while errno still holds the result of open.
        const NewFileError kind = errno == EEXIST ? NewFileError::exists : NewFileError::failed;
        return fail(kind, describe_last_os_error());
    }
    Described<void> written = write_all(fd, bytes);
    // The descriptor is closed even after a failed write, but then the earlier error is the one
    // reported.
    if (::close(fd) != 0 && written)
        written = fail(describe_last_os_error());
    if (!written) {
        ::unlink(path.c_str()); // a half-written file is of no use to anyone
        return fail(NewFileError::failed, written.error());
    }
    return {};
}

} // namespace velmora::release_tool
