#include "core/system/file_ops.h"
#include "core/system/patient_rename.h"

namespace velmora {

// A POSIX rename is never stopped by another program's open files: nothing to wait for.
Described<void> rename_folder_patiently(const std::filesystem::path& from,
                                        const std::filesystem::path& to, const RenameWait&) {
    return rename_path(from, to);
}

} // namespace velmora
