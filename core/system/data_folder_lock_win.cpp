#include "core/system/data_folder_lock.h"
#include "core/system/file_ops.h"
#include "core/system/long_path.h"
#include "core/system/os_error.h"
#include "core/text/utf.h"

#include <windows.h>

namespace velmora {

// A byte-range lock on the file's first byte: it belongs to the handle, so a second open in the
// same process is refused as another process is, and Windows releases it when the process ends.
struct DataFolderLock::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

DataFolderLock::DataFolderLock(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
DataFolderLock::DataFolderLock(DataFolderLock&&) noexcept = default;
DataFolderLock& DataFolderLock::operator=(DataFolderLock&&) noexcept = default;

DataFolderLock::~DataFolderLock() {
    if (m_handle && m_handle->file != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle->file);
}

std::expected<DataFolderLock, DataFolderLockFailure>
DataFolderLock::acquire(const std::filesystem::path& data_folder) {
    using enum DataFolderLockFailureKind;
    if (auto created = create_folders(data_folder); !created)
        return fail(unavailable, created.error());
    const auto path = windows_api_path((data_folder / kDataFolderLockName).native());
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(unavailable, describe_last_os_error());
    OVERLAPPED first_byte{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &first_byte)) {
        const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
        auto failure = busy ? fail(held, path_to_utf8(data_folder))
                            : fail(unavailable, describe_last_os_error());
        CloseHandle(file);
        return failure;
    }
    return DataFolderLock(std::make_unique<Handle>(Handle{file}));
}

} // namespace velmora
