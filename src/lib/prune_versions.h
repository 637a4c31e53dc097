#pragma once

// Removing what an archive install leaves behind in a product's folder once the new version is
// in place and recorded: older version folders and staging folders of interrupted installs.

#include <filesystem>

namespace velmora {

// Removes, as whole trees, every entry of `product_folder` other than `keep` (the new version
// folder). Entries that cannot be read or removed are skipped, and an unreadable product folder
// prunes nothing: a leftover costs disk space, never the install that just succeeded. Touches the
// file system only; blocking.
void prune_other_versions(const std::filesystem::path& product_folder,
                          const std::filesystem::path& keep);

} // namespace velmora
