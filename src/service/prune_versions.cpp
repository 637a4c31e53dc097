#include "src/service/prune_versions.h"

#include "core/system/file_ops.h"

#include <system_error>

namespace velmora {
namespace {

// The name comparison is what normally decides; the identity check also keeps the new build when
// the file system folds letter case and the listing spells its name differently.
bool is_kept(const std::filesystem::path& entry, const std::filesystem::path& keep) {
    if (entry.filename() == keep.filename())
        return true;
    std::error_code ignored;
    return std::filesystem::equivalent(entry, keep, ignored);
}

} // namespace

void prune_other_versions(const std::filesystem::path& product_folder,
                          const std::filesystem::path& keep) {
    auto entries = list_folder(product_folder);
    if (!entries)
        return;
    for (const FolderEntry& entry : *entries) {
        const auto path = product_folder / entry.name;
        if (!is_kept(path, keep))
            (void)remove_tree(path);
    }
}

} // namespace velmora
