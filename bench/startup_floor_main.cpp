// The start-up benchmark's floor: the launcher's own window host showing a one-line page on the
// launcher's background, with no setup work and no commands. What this costs to start is the
// engine's share of the launcher's start-up.

#include "src/host/window_host.h"

#include <string>
#include <utility>

int main(int argc, char** argv) {
    velmora::HostServices services;
    services.setup = [](velmora::AppHandle&) -> velmora::Described<void> { return {}; };
    services.prepare = [](std::string_view, std::string_view,
                          velmora::AppHandle&) -> velmora::Described<velmora::PreparedCommand> {
        return velmora::fail(std::string("The floor page has no commands."));
    };
    auto status = velmora::run_window_host(velmora::kMainWindow, std::move(services), argc, argv);
    return status ? *status : 1;
}
