#include "src/service/release_download.h"

#include "core/records/catalog.h"
#include "core/system/file_ops.h"
#include "core/text/utf.h"
#include "src/net/package_download.h"

namespace velmora {

Described<std::filesystem::path> download_release(const AppState& state, ProgressSink& progress,
                                                  std::string_view id, const Release& release,
                                                  const CancelFlag& cancel) {
    // A folder per id: two products whose packages share a file name never write, verify or
    // unpack each other's file.
    DownloadTarget target{LauncherPaths{state.data_folder}.downloads_folder() / path_from_utf8(id),
                          std::string(id), progress};
    auto file = download_package(*state.http_client, target, release, cancel);
    if (!file) {
        std::error_code ignored;
        std::filesystem::remove(target.downloads_folder, ignored); // only goes when it is empty
        return fail(std::move(file.error().text));
    }
    return std::move(*file);
}

void discard_download(const std::filesystem::path& package) {
    (void)remove_tree(package);
    std::error_code ignored;
    std::filesystem::remove(package.parent_path(), ignored); // only goes when it is empty
}

} // namespace velmora
