/*
 * Downloads a release's package into the downloads folder under the data folder, reporting to the
 * caller's progress sink and passing on its cancel flag.
 */
#include "src/lib/release_download.h"

#include "core/catalog.h"
#include "src/net/release_client.h"

namespace velmora {

Described<std::filesystem::path> download_release(const AppState& state, ProgressSink& progress,
                                                  std::string_view id, const Release& release,
                                                  const CancelFlag& cancel) {
    DownloadTarget target{LauncherPaths{state.data_folder}.downloads_folder(), std::string(id),
                          progress};
    auto file = download_package(*state.http_client, target, release, cancel);
    // The client's error type differs from the one returned here, so only its text goes on.
    if (!file)
        return fail(std::move(file.error().text));
    return std::move(*file);
}

} // namespace velmora
