#include "core/system/data_folder_lock.h"
#include "core/system/file_ops.h"
#include "core/system/os_error.h"
#include "core/text/utf.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velmora {

// flock locks belong to the open file description, so two opens in one process exclude each
// other as two processes do, and the lock goes with the last descriptor when the process ends.
struct DataFolderLock::Handle {
    int fd = -1;
};

DataFolderLock::DataFolderLock(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
DataFolderLock::DataFolderLock(DataFolderLock&&) noexcept = default;
DataFolderLock& DataFolderLock::operator=(DataFolderLock&&) noexcept = default;

DataFolderLock::~DataFolderLock() {
    if (m_handle && m_handle->fd >= 0)
        ::close(m_handle->fd);
}

std::expected<DataFolderLock, DataFolderLockFailure>
DataFolderLock::acquire(const std::filesystem::path& data_folder) {
    using enum DataFolderLockFailureKind;
    if (auto created = create_folders(data_folder); !created)
        return fail(unavailable, created.error());
    const auto path = data_folder / kDataFolderLockName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(unavailable, describe_last_os_error());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        auto failure = busy ? fail(held, path_to_utf8(data_folder))
                            : fail(unavailable, describe_last_os_error());
        ::close(fd);
        return failure;
    }
    return DataFolderLock(std::make_unique<Handle>(Handle{fd}));
}

} // namespace velmora
