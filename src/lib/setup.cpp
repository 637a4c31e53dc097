/*
 * Builds the shared state in order: data folder, leftovers, version, HTTP client; only an
 * unresolved data folder makes it fail.
 */
#include "src/lib/setup.h"

#include "core/catalog.h"
#include "core/version.h"
#include "src/lib/leftovers.h"

namespace velmora {

Described<AppState> setup_app_state(const EnvironmentLookup& env) {
    auto data_folder = resolve_data_folder(env);
    if (!data_folder) {
        return fail(data_folder.error());
    }
    AppState app;
    // The path is moved out here, so later steps must read it from `app`.
    app.data_folder = std::move(*data_folder);
    clear_leftovers(app.data_folder, *app.state_file_lock);
    app.launcher_version = std::string(kLauncherVersion);
    app.http_client = make_http_client(HttpClientSettings{launcher_user_agent(), env});
    return app;
}

} // namespace velmora
