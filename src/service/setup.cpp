#include "src/service/setup.h"

#include "core/records/catalog.h"
#include "core/system/data_folder_lock.h"
#include "core/version.h"
#include "src/service/leftovers.h"

namespace velmora {
namespace {

// A second copy that the window host could not hand over to the first (without a session bus the
// GTK application is not unique) must not touch the first copy's downloads or installs.
std::string already_running(std::string_view data_folder) {
    return "another copy of the Velmora Launcher is already running with the data folder " +
           std::string(data_folder) + "; this one closes";
}

} // namespace

Described<AppState> setup_app_state(const EnvironmentLookup& env) {
    auto data_folder = resolve_data_folder(env);
    if (!data_folder) {
        return fail(data_folder.error());
    }
    AppState app;
    app.data_folder = std::move(*data_folder);
    auto lock = DataFolderLock::acquire(app.data_folder);
    if (lock) {
        app.data_folder_lock = std::make_shared<const DataFolderLock>(std::move(*lock));
        clear_leftovers(app.data_folder, *app.state_file_lock);
    } else if (lock.error().kind == DataFolderLockFailureKind::held) {
        return fail(already_running(lock.error().text));
    }
    // A folder that cannot be locked (read-only, full) does not stop the launcher, whose commands
    // answer for what they cannot write; its leftovers stay, since another copy may be at work.
    app.launcher_version = std::string(kLauncherVersion);
    app.http_client = make_http_client(HttpClientSettings{launcher_user_agent(), env});
    return app;
}

} // namespace velmora
