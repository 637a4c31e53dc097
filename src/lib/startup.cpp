#include "src/lib/startup.h"

#include "core/catalog.h"
#include "core/utf.h"
#include "core/version.h"

#include <iostream>

namespace velmora {

int run(int /*argc*/, char** /*argv*/) {
    // The window comes with the window host; until then the launcher reports what it would use.
    auto data_folder = resolve_data_folder();
    if (!data_folder) {
        std::cerr << data_folder.error() << '\n';
        return 1;
    }
    std::cout << "Velmora Launcher " << kLauncherVersion << "\n"
              << "data folder: " << path_to_utf8(*data_folder) << "\n"
              << "release bucket: " << kReleaseBaseUrl << "\n";
    return 0;
}

} // namespace velmora
