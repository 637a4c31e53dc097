#pragma once

// Removing what an archive install leaves behind in a product's folder once the new version is
// in place and recorded: older version folders, the aside copy a reinstall of the same version
// replaced, and staging folders of interrupted installs. The caller prunes only after the record
// is on the disk, so a power cut can never leave a record without a copy it names.

#include <filesystem>

namespace velmora {

// Removes, as whole trees, every entry of `product_folder` other than `keep` (the new version
// folder). Entries that cannot be read or removed are skipped, and an unreadable product folder
// prunes nothing: a leftover costs disk space, never the install that just succeeded. Touches the
// file system only; blocking.
void prune_other_versions(const std::filesystem::path& product_folder,
                          const std::filesystem::path& keep);

} // namespace velmora
