#pragma once

// Moving an unpacked build into its version folder and finding the folder that holds its files.

#include "core/failure.h"
#include "core/system/patient_rename.h"

#include <filesystem>

namespace velmora {

// Moves an existing version folder aside (core/placing/aside_folder.h) in one rename, renames the
// staging folder to the version folder, flushes the folder that holds them and returns the root
// (see find_unpacked_root). The aside folder is left for the caller to delete once the new copy is
// recorded durably (prune_other_versions does; the next start clears it otherwise). Both renames
// wait out another program's hold on the folders as `wait` allows (core/system/patient_rename.h);
// an aside folder is always put back, cancelled or not. Sentences:
//   "The installed copy is in use. Close it and try again."  (the old folder could not be moved:
//        something in it is open; nothing of it was touched, the staging folder stays)
//   "The unpacked files could not be moved into place ({error})."  (the old folder is put back)
//   the operating system's description when the placed folder cannot be listed.
Described<std::filesystem::path> place_version_folder(const std::filesystem::path& staging_folder,
                                                      const std::filesystem::path& version_folder,
                                                      const RenameWait& wait = {});

// The folder's only entry when it is a folder (not a link to one); otherwise the folder itself.
// Nothing is moved. Fails with the operating system's description.
Described<std::filesystem::path> find_unpacked_root(const std::filesystem::path& folder);

} // namespace velmora
