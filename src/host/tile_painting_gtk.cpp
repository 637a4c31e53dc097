/*
 * Looks for a GPU render node and, when there is none and the user has set nothing, switches the
 * engine to processor painting through the environment.
 */
#include "src/host/tile_painting_gtk.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace velmora {

bool gpu_render_node_present(const std::filesystem::path& dri_folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(dri_folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD")) {
            return true;
        }
    }
    // A folder that is missing or unreadable sets error, ends the loop and counts as no GPU.
    return false;
}

bool should_paint_on_cpu(bool render_node_present, const char* user_choice) {
    // The value itself is not read: "0" blocks the change just as "1" does.
    return user_choice == nullptr && !render_node_present;
}

void choose_tile_painting() {
    if (should_paint_on_cpu(gpu_render_node_present("/dev/dri"),
                            std::getenv(kCpuPaintingVariable))) {
        ::setenv(kCpuPaintingVariable, "1", 0);
    }
}

} // namespace velmora
