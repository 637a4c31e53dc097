#include "core/place_version.h"

#include "core/aside_folder.h"
#include "core/file_ops.h"
#include "core/os_error.h"

#include <optional>

namespace velmora {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInUse = "The installed copy is in use. Close it and try again.";

std::string not_moved(std::string_view error) {
    return "The unpacked files could not be moved into place (" + std::string(error) + ").";
}

bool names_anything(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(os_path(path), error).type() != fs::file_type::not_found;
}

} // namespace

Described<fs::path> find_unpacked_root(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(os_path(folder), error);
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
        return folder / first.path().filename();
    return folder;
}

Described<fs::path> place_version_folder(const fs::path& staging_folder,
                                         const fs::path& version_folder) {
    // The old copy is moved aside whole, never deleted in place: until the new one stands, the
    // old one can always be put back, and a program running from it keeps the rename from
    // happening at all.
    std::optional<fs::path> aside;
    if (names_anything(version_folder)) {
        auto moved = move_aside(version_folder);
        if (!moved)
            return fail(std::string(kInUse));
        aside = std::move(*moved);
    }
    if (auto placed = rename_path(staging_folder, version_folder); !placed) {
        // Should putting it back fail too, the next start does it (the record still names it).
        if (aside)
            (void)rename_path(*aside, version_folder);
        return fail(not_moved(placed.error()));
    }
    // What resists deletion now is cleared at the next start.
    if (aside)
        (void)remove_tree(*aside);
    return find_unpacked_root(version_folder);
}

} // namespace velmora
