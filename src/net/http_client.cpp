/*
 * Builds the launcher's user agent and wraps the platform's HTTP client in route sharing.
 */
#include "src/net/http_client.h"

#include "core/version.h"
#include "src/net/platform_http_client.h"
#include "src/net/route_sharing.h"

namespace velmora {

std::string launcher_user_agent() {
    return "VelmoraLauncher/" + std::string(kLauncherVersion);
}

// The environment is copied out first, because `settings` is moved into the inner call.
std::unique_ptr<HttpClient> make_http_client(HttpClientSettings settings) {
    EnvironmentLookup environment = settings.environment;
    return share_routes(make_platform_http_client(std::move(settings)), std::move(environment));
}

} // namespace velmora
