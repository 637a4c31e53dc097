#pragma once

// The package download of an install, in the launcher's downloads folder with the shared client.

#include "core/failure.h"
#include "core/progress.h"
#include "core/records/manifest.h"
#include "src/net/cancel_flag.h"
#include "src/service/app_state.h"

#include <filesystem>
#include <string_view>

namespace velmora {

// Downloads and verifies `release`'s package into the id's own folder inside the downloads
// folder (downloads/{id}/{file name}), reporting "downloading"
// progress under `id` and stopping with "Download cancelled." once `cancel` is set. Returns the
// verified file's path, or the download's sentence. Blocks on the network and the disk.
Described<std::filesystem::path> download_release(const AppState& state, ProgressSink& progress,
                                                  std::string_view id, const Release& release,
                                                  const CancelFlag& cancel);

// Deletes a downloaded package and, when nothing else is left in it, the id's download folder.
// Failures are ignored: whatever stays is cleared at the next start.
void discard_download(const std::filesystem::path& package);

} // namespace velmora
