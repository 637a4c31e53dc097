#include "src/net/http_client.h"

#include "core/version.h"

namespace velmora {

std::string launcher_user_agent() {
    return "VelmoraLauncher/" + std::string(kLauncherVersion);
}

} // namespace velmora
