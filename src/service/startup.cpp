#include "src/service/startup.h"

#include "src/host/window_host.h"
#include "src/service/command_sentences.h"
#include "src/service/commands.h"
#include "src/service/early_releases.h"
#include "src/service/error_stream.h"
#include "src/service/setup.h"

#include <iostream>
#include <memory>

namespace velmora {
namespace {

// The shared state, written once by the setup step on the window's thread and read by the
// bridge on the same thread; commands get their own reference to it.
using StateSlot = std::shared_ptr<std::shared_ptr<const AppState>>;

HostServices host_services(const StateSlot& slot) {
    HostServices services;
    services.setup = [slot](AppHandle&) -> Described<void> {
        auto state = setup_app_state(process_environment());
        if (!state) {
            return fail(state.error());
        }
        // The setup step runs while the web process starts: the network is idle until the page
        // asks, so the checks it will ask for first begin now.
        begin_early_releases(*state);
        *slot = std::make_shared<const AppState>(std::move(*state));
        return {};
    };
    services.prepare = [slot](std::string_view name, std::string_view args_json,
                              AppHandle& app) -> Described<PreparedCommand> {
        auto call = decode_command_call(name, args_json);
        if (!call) {
            return fail(call.error());
        }
        std::shared_ptr<const AppState> state = *slot;
        if (!state) {
            return fail(std::string(sentences::kStillStarting));
        }
        return PreparedCommand(
            [state, call = std::move(*call), &app] { return run_command(*state, app, call); });
    };
    return services;
}

} // namespace

int run(int argc, char** argv) {
    auto slot = std::make_shared<std::shared_ptr<const AppState>>();
    auto status = run_window_host(kMainWindow, host_services(slot), argc, argv);
    if (status) {
        return *status;
    }
    connect_error_stream();
    if (status.error().kind == HostFailureKind::build) {
        std::cerr << sentences::kCouldNotStart << ": " << status.error().text << '\n';
    } else {
        std::cerr << status.error().text << '\n';
    }
    return 1;
}

} // namespace velmora
