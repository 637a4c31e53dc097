#pragma once

// Renaming a folder that another program may be looking into. A virus scanner examining freshly
// unpacked files, or an indexer, holds them (or the folder itself) open for seconds, and on
// Windows the rename fails with a sharing or access error all that time. Such a rename is tried
// again until the other program lets go, up to a limit; a cancel ends the wait. On other systems
// an open file never stops a rename, so it is tried once.

#include "core/failure.h"

#include <atomic>
#include <chrono>
#include <filesystem>

namespace velmora {

// Long enough for a scanner to finish with a large build, short enough that a folder held by a
// running program is reported while the user still waits for the answer.
inline constexpr std::chrono::milliseconds kFolderRenameWait{30'000};

struct RenameWait {
    std::chrono::milliseconds limit = kFolderRenameWait;
    // When set (by another thread), the wait ends at the next pause and the last failure is
    // reported.
    const std::atomic<bool>* cancel = nullptr;
};

// Renames a folder; the target must not exist. Failures other than another program's hold (a
// taken or missing name, no permission on the parent) are reported at once. Blocks for up to
// `wait.limit`, so it never runs on the window thread. Fails with the operating system's
// description of the last attempt.
Described<void> rename_folder_patiently(const std::filesystem::path& from,
                                        const std::filesystem::path& to,
                                        const RenameWait& wait = {});

} // namespace velmora
