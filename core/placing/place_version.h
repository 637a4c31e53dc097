#pragma once

// Moving an unpacked build into its version folder and finding the folder that holds its files.

#include "core/failure.h"
#include "core/system/patient_rename.h"

#include <filesystem>

namespace velmora {

// Why a build could not be placed, with `text` its detail; the install command words it.
enum class PlacingErrorKind {
    not_unpacked, // what went wrong while unpacking ("the archive is damaged: ...")
    in_use,       // the old version folder could not be moved aside: the operating system's
                  // description (something in it is open)
    not_moved,    // the staging folder could not be renamed into place: the operating system's
                  // description
    not_listed,   // the placed folder could not be listed: the operating system's description
};
using PlacingError = Failure<PlacingErrorKind>;

// Moves an existing version folder aside (core/placing/aside_folder.h) in one rename, renames the
// staging folder to the version folder, flushes the folder that holds them and returns the root
// (see find_unpacked_root). The aside folder is left for the caller to delete once the new copy is
// recorded durably (prune_other_versions does; the next start clears it otherwise). Both renames
// wait out another program's hold on the folders as `wait` allows (core/system/patient_rename.h);
// an aside folder is always put back, cancelled or not. Fails with
//   in_use      the old folder could not be moved; nothing of it was touched, the staging folder
//               stays
//   not_moved   the old folder is put back
//   not_listed  the placed folder stands but cannot be listed.
std::expected<std::filesystem::path, PlacingError>
place_version_folder(const std::filesystem::path& staging_folder,
                     const std::filesystem::path& version_folder, const RenameWait& wait = {});

// The folder's only entry when it is a folder (not a link to one); otherwise the folder itself.
// Nothing is moved. Fails with the operating system's description.
Described<std::filesystem::path> find_unpacked_root(const std::filesystem::path& folder);

} // namespace velmora
