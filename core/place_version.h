#pragma once

// Moving an unpacked build into its version folder and finding the folder that holds its files.

#include "core/failure.h"

#include <filesystem>

namespace velmora {

// Removes an existing version folder, renames the staging folder to it and returns the root
// (see find_unpacked_root). Sentences: "The installed copy is in use. Close it and try again.",
// "The unpacked files could not be moved into place ({error}).", or the operating system's
// description when the placed folder cannot be listed.
Described<std::filesystem::path> place_version_folder(const std::filesystem::path& staging_folder,
                                                      const std::filesystem::path& version_folder);

// The folder's only entry when it is a folder (not a link to one); otherwise the folder itself.
// Nothing is moved. Fails with the operating system's description.
Described<std::filesystem::path> find_unpacked_root(const std::filesystem::path& folder);

} // namespace velmora
