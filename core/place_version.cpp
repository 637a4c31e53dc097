#include "core/place_version.h"

#include "core/file_ops.h"
#include "core/os_error.h"

namespace velmora {
namespace fs = std::filesystem;

Described<fs::path> find_unpacked_root(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return fail(describe_os_error(error));
    if (entries == fs::directory_iterator())
        return folder;
    const fs::directory_entry first = *entries;
    const fs::file_status status = first.symlink_status(error);
    if (error)
        return fail(describe_os_error(error));
    entries.increment(error);
    if (error)
        return fail(describe_os_error(error));
    if (entries == fs::directory_iterator() && fs::is_directory(status))
        return first.path();
    return folder;
}

Described<fs::path> place_version_folder(const fs::path& staging_folder,
                                         const fs::path& version_folder) {
    // A missing version folder is fine: remove_tree succeeds on it.
    if (!remove_tree(version_folder))
        return fail("The installed copy is in use. Close it and try again.");
    if (auto moved = rename_path(staging_folder, version_folder); !moved)
        return fail("The unpacked files could not be moved into place (" + moved.error() + ").");
    return find_unpacked_root(version_folder);
}

} // namespace velmora
