#include "core/placing/place_version.h"

#include "core/placing/aside_folder.h"
#include "core/system/file_ops.h"

#include <optional>

namespace velmora {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInUse = "The installed copy is in use. Close it and try again.";

std::string not_moved(std::string_view error) {
    return "The unpacked files could not be moved into place (" + std::string(error) + ").";
}

} // namespace

Described<fs::path> find_unpacked_root(const fs::path& folder) {
    auto entries = list_folder(folder);
    if (!entries)
        return fail(std::move(entries.error()));
    if (entries->size() == 1 && entries->front().kind == FolderEntry::Kind::folder)
        return folder / entries->front().name;
    return folder;
}

Described<fs::path> place_version_folder(const fs::path& staging_folder,
                                         const fs::path& version_folder, const RenameWait& wait) {
    // The old copy is moved aside whole, never deleted in place: until the new one stands, the
    // old one can always be put back, and a program running from it keeps the rename from
    // happening at all.
    std::optional<fs::path> aside;
    if (path_exists(version_folder)) {
        auto moved = move_aside(version_folder, wait);
        if (!moved)
            return fail(std::string(kInUse));
        aside = std::move(*moved);
    }
    if (auto placed = rename_folder_patiently(staging_folder, version_folder, wait); !placed) {
        // Should putting it back fail too, the next start does it (the record still names it).
        if (aside &&
            rename_folder_patiently(*aside, version_folder, RenameWait{.limit = wait.limit}))
            (void)sync_folder(version_folder.parent_path());
        return fail(not_moved(placed.error()));
    }
    // The rename itself reaches the disk before anyone records the new copy. The aside copy
    // stays until then: deleting it now could lose both copies to a power cut. A folder that
    // cannot be flushed does not undo the rename, so the install goes on.
    (void)sync_folder(version_folder.parent_path());
    return find_unpacked_root(version_folder);
}

} // namespace velmora
