#include "src/lib/setup.h"

#include "core/catalog.h"
#include "core/version.h"

#include <system_error>

namespace velmora {

Described<AppState> setup_app_state(const EnvironmentLookup& env) {
    auto data_folder = resolve_data_folder(env);
    if (!data_folder) {
        return fail(data_folder.error());
    }
    std::error_code ignored;
    std::filesystem::remove_all(LauncherPaths{*data_folder}.downloads_folder(), ignored);

    AppState app;
    app.data_folder = std::move(*data_folder);
    app.launcher_version = std::string(kLauncherVersion);
    app.http_client = make_http_client(HttpClientSettings{launcher_user_agent(), env});
    return app;
}

} // namespace velmora
