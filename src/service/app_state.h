#pragma once

// The service state every command shares. Created once by the setup step and never changed
// afterwards, so commands read it from any thread without a lock. What sits behind pointers
// carries its own lock: the running installs, and the locks around the data folder's records.

#include "core/records/seen_versions.h"
#include "core/records/state_store.h"
#include "core/system/data_folder_lock.h"
#include "src/net/http_client.h"
#include "src/service/install_jobs.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velmora {

class EarlyReleases;

struct AppState {
    std::filesystem::path data_folder;
    std::string launcher_version;
    // The one client every request goes through; safe for concurrent use.
    std::shared_ptr<HttpClient> http_client;
    // The running installs (and uninstalls), one per id, each with its cancellation request.
    std::shared_ptr<InstallJobs> install_jobs = std::make_shared<InstallJobs>();
    // Held from load to save by every command that changes state.json.
    std::shared_ptr<StateLock> state_file_lock = std::make_shared<StateLock>();
    // This copy's hold on the data folder, for the life of the process (setup.h); empty when the
    // folder could not be locked at all.
    std::shared_ptr<const DataFolderLock> data_folder_lock;
    // Held while a signed release's version is checked against seen_versions.json and recorded.
    std::shared_ptr<SeenVersionsLock> seen_versions_lock = std::make_shared<SeenVersionsLock>();
    // The release checks begun at start-up for the page's first calls (early_releases.h); empty
    // when none were begun.
    std::shared_ptr<EarlyReleases> early_releases;
};

} // namespace velmora
