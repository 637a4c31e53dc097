#pragma once

// The service state every command shares. Created once by the setup step and never changed
// afterwards, so commands read it from any thread without a lock.

#include "src/net/http_client.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velmora {

struct AppState {
    std::filesystem::path data_folder;
    std::string launcher_version;
    // The one client every request goes through; safe for concurrent use.
    std::shared_ptr<HttpClient> http_client;
};

} // namespace velmora
