/*
 * Maps each decoded command to the function that does the work and turns the outcome into a bridge
 * answer. A failure becomes a rejection with its sentence, a value becomes JSON text, and success
 * without a value becomes null. The answer_with overloads are chosen by result type, which keeps
 * error handling out of the switch.
 */
#include "src/lib/commands.h"

#include "src/lib/contract.h"
#include "src/lib/install.h"
#include "src/lib/product_commands.h"
#include "src/lib/self_update.h"
#include "src/lib/status.h"

namespace velmora {
namespace {

BridgeAnswer answer_with(const Described<ProductStatus>& status) {
    if (!status) {
        return BridgeAnswer::rejected(status.error());
    }
    return BridgeAnswer::resolved(json_text(to_json(*status)));
}

BridgeAnswer answer_with(const Described<void>& done) {
    if (!done) {
        return BridgeAnswer::rejected(done.error());
    }
    // The answer is JSON text, so the page receives the value null, not a string.
    return BridgeAnswer::resolved("null");
}

BridgeAnswer answer_with(const Described<std::optional<LauncherUpdate>>& update) {
    if (!update) {
        return BridgeAnswer::rejected(update.error());
    }
    // Two levels are unwrapped: the outer one says whether the check worked, the inner one whether
    // it found an update. Finding none is a success and resolves to null.
    return BridgeAnswer::resolved(*update ? json_text(to_json(**update)) : "null");
}

} // namespace

BridgeAnswer run_command(const AppState& state, AppHandle& app, const CommandCall& call) {
    switch (call.command) {
    case CommandName::overview:
        return BridgeAnswer::resolved(json_text(to_json(overview(state))));
    case CommandName::refresh_product:
        return answer_with(refresh_product(state, call.argument));
    case CommandName::install_product:
        return answer_with(install_product(state, app, call.argument));
    // The answer is null whatever the id names, so it does not tell the page that an install has
    // stopped.
    case CommandName::cancel_install:
        cancel_install(state, call.argument);
        return BridgeAnswer::resolved("null");
    case CommandName::launch_product:
        return answer_with(launch_product(state, call.argument));
    case CommandName::uninstall_product:
        return answer_with(uninstall_product(state, call.argument));
    case CommandName::open_product_folder:
        return answer_with(open_product_folder(state, call.argument));
    case CommandName::open_data_folder:
        return answer_with(open_data_folder(state));
    case CommandName::open_link:
        // The argument here is the command's `key`, not a product id.
        return answer_with(open_link(call.argument));
    case CommandName::check_launcher_update:
        return answer_with(check_launcher_update(state));
    case CommandName::install_launcher_update:
        return answer_with(install_launcher_update(state, app));
    }
    // Every enumerator returns above, so this is reached only by a value outside the enumeration.
    // Leaving out a default label lets compilers warn when a new command has no case.
    return BridgeAnswer::rejected(std::string(kUnexpectedFailure));
}

} // namespace velmora
