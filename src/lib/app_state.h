#pragma once

// The service state every command shares. Created once by the setup step and never changed
// afterwards, so commands read it from any thread without a lock.

#include "src/lib/manifest_source.h"

#include <filesystem>
#include <string>

namespace velmora {

struct AppState {
    std::filesystem::path data_folder;
    std::string launcher_version;
    // Fetches a product's release manifest from the bucket; empty until the release client is
    // part of the build.
    ManifestSource fetch_manifest;
};

} // namespace velmora
