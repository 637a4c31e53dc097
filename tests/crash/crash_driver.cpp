// One launcher command in a process of its own, for the crash lane: the process starts the way
// the launcher does (the setup step, with the data folder and the proxy from the environment),
// runs the command the page would call, prints the answer and exits. The lane kills it at a
// chosen file operation and then checks what a fresh process finds.
//
//   crash_driver COMMAND [ID]
//
// Prints "resolved JSON" (exit status 0) or "rejected SENTENCE" (exit status 1); a launcher that
// cannot start prints its reason and exits with status 2.

#include "src/host/app_handle.h"
#include "src/host/bridge.h"
#include "src/service/command_table.h"
#include "src/service/commands.h"
#include "src/service/setup.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// Progress events have no page to go to; the lane judges by what is left on disk.
class SilentApp final : public velmora::AppHandle {
public:
    void emit(std::string_view, std::string) override {}
    void request_exit(int) override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: crash_driver COMMAND [ID]\n";
        return 2;
    }
    auto app = velmora::setup_app_state(velmora::process_environment());
    if (!app) {
        std::cout << "cannot start: " << app.error() << '\n';
        return 2;
    }
    nlohmann::json args = nlohmann::json::object();
    if (argc == 3)
        args["id"] = argv[2];
    auto call = velmora::decode_command_call(argv[1], args.dump());
    if (!call) {
        std::cout << "rejected " << call.error() << '\n';
        return 1;
    }
    SilentApp handle;
    auto answer = velmora::run_guarded([&] { return velmora::run_command(*app, handle, *call); });
    const bool resolved = answer.outcome == velmora::BridgeAnswer::Outcome::resolved;
    std::cout << (resolved ? "resolved " : "rejected ") << answer.text << '\n';
    return resolved ? 0 : 1;
}
