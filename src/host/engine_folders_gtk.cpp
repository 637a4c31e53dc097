/*
 * Builds the web context on a data manager rooted in the launcher's data folder, or on an
 * ephemeral one when that folder cannot be resolved.
 */
#include "src/host/engine_folders_gtk.h"

#include "core/records/catalog.h"

#include <string>

namespace velmora {

WebKitWebContext* new_web_context_in_data_folder() {
    WebKitWebsiteDataManager* manager = nullptr;
    if (const auto data_folder = resolve_data_folder()) {
        const auto engine_folder = *data_folder / "WebKit";
        const std::string data = (engine_folder / "data").string();
        const std::string cache = (engine_folder / "cache").string();
        manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                  "base-cache-directory", cache.c_str(), nullptr);
    } else {
        manager = webkit_website_data_manager_new_ephemeral();
    }
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // The context keeps its own reference to the manager, so only the one made here is dropped.
    g_object_unref(manager);
    return context;
}

} // namespace velmora
