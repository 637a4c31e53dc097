#pragma once

// One launcher per data folder. Every copy of the launcher takes an exclusive lock on the file
// "launcher.lock" in its data folder at start-up and keeps it for the life of the process; the
// operating system drops it when the process ends, however it ends, so a crash never leaves a
// stale lock behind. The file's contents mean nothing and the file is never deleted (deleting it
// would let a third copy lock a new file while the second still holds the old one).

#include "core/failure.h"

#include <filesystem>
#include <memory>

namespace velmora {

enum class DataFolderLockFailureKind {
    held,        // another process holds the lock
    unavailable, // the lock file could not be created or locked (description in the text)
};
using DataFolderLockFailure = Failure<DataFolderLockFailureKind>;

class DataFolderLock {
public:
    // Creates the data folder and its lock file when missing, and locks the file without waiting.
    // Fails with `held` when another copy holds it (text: the folder), or `unavailable` with the
    // operating system's description.
    static std::expected<DataFolderLock, DataFolderLockFailure>
    acquire(const std::filesystem::path& data_folder);

    DataFolderLock(DataFolderLock&&) noexcept;
    DataFolderLock& operator=(DataFolderLock&&) noexcept;
    ~DataFolderLock(); // releases the lock

private:
    struct Handle;
    explicit DataFolderLock(std::unique_ptr<Handle> handle);

    std::unique_ptr<Handle> m_handle;
};

// The lock file's name inside the data folder.
inline constexpr const char* kDataFolderLockName = "launcher.lock";

} // namespace velmora
