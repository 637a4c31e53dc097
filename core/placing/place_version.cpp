#include "core/placing/place_version.h"

#include "core/placing/aside_folder.h"
#include "core/system/file_ops.h"

#include <optional>

namespace velmora {
namespace fs = std::filesystem;

Described<fs::path> find_unpacked_root(const fs::path& folder) {
    auto entries = list_folder(folder);
    if (!entries)
        return fail(std::move(entries.error()));
    if (entries->size() == 1 && entries->front().kind == FolderEntry::Kind::folder)
        return folder / entries->front().name;
    return folder;
}

std::expected<fs::path, PlacingError> place_version_folder(const fs::path& staging_folder,
                                                           const fs::path& version_folder,
                                                           const RenameWait& wait) {
    // The old copy is moved aside whole, never deleted in place: until the new one stands, the
    // old one can always be put back, and a program running from it keeps the rename from
    // happening at all.
    std::optional<fs::path> aside;
    if (path_exists(version_folder)) {
        auto moved = move_aside(version_folder, wait);
        if (!moved)
            return fail(PlacingErrorKind::in_use, std::move(moved.error()));
        aside = std::move(*moved);
    }
    if (auto placed = rename_folder_patiently(staging_folder, version_folder, wait); !placed) {
        // Should putting it back fail too, the next start does it (the record still names it).
        if (aside &&
            rename_folder_patiently(*aside, version_folder, RenameWait{.limit = wait.limit}))
            (void)sync_folder(version_folder.parent_path());
        return fail(PlacingErrorKind::not_moved, std::move(placed.error()));
    }
    // The rename itself reaches the disk before anyone records the new copy. The aside copy
    // stays until then: deleting it now could lose both copies to a power cut. A folder that
    // cannot be flushed does not undo the rename, so the install goes on.
    (void)sync_folder(version_folder.parent_path());
    auto root = find_unpacked_root(version_folder);
    if (!root)
        return fail(PlacingErrorKind::not_listed, std::move(root.error()));
    return std::move(*root);
}

} // namespace velmora
