/*
 * Ties each command name the page may send to the service function that does the work. A caller
 * finds the row by name, uses argument_text to learn which member of the page's arguments to read,
 * and calls the row's handler with that text. The handlers share one signature and drop what their
 * function does not need; the answer_with overloads turn most results into a resolved JSON text or
 * a rejected sentence.
 */
#include "src/service/command_table.h"

#include "src/service/contract.h"
#include "src/service/install.h"
#include "src/service/product_commands.h"
#include "src/service/self_update.h"
#include "src/service/status.h"

namespace velmora {
namespace {

// A command's result as the page receives it: its JSON, or "null" for a command that only acts.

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
    return BridgeAnswer::resolved("null");
}

BridgeAnswer answer_with(const Described<std::optional<LauncherUpdate>>& update) {
    if (!update) {
        return BridgeAnswer::rejected(update.error());
    }
    // Having no update is a success, answered with null; only a failed check is rejected. The
    // first star opens the Described, the second the optional.
    return BridgeAnswer::resolved(*update ? json_text(to_json(**update)) : "null");
}

using Argument = std::string_view;

// The lambdas capture nothing, which lets them convert to the plain function pointer in Command. A
// row's ArgumentName must match its handler: with none, the handler receives empty text and no
// missing argument is reported.
constexpr Command kCommands[] = {
    {"overview", ArgumentName::none,
     [](const AppState& state, AppHandle&, Argument) {
         return BridgeAnswer::resolved(json_text(to_json(overview(state))));
     }},
    {"refresh_product", ArgumentName::id,
     [](const AppState& state, AppHandle&, Argument id) {
         return answer_with(refresh_product(state, id));
     }},
    {"install_product", ArgumentName::id,
     [](const AppState& state, AppHandle& app, Argument id) {
         return answer_with(install_product(state, app, id));
     }},
    {"cancel_install", ArgumentName::id,
     [](const AppState& state, AppHandle&, Argument id) {
         // Nothing is passed back from this call, so the page gets null whatever came of it.
         cancel_install(state, id);
         return BridgeAnswer::resolved("null");
     }},
    {"launch_product", ArgumentName::id,
     [](const AppState& state, AppHandle&, Argument id) {
         return answer_with(launch_product(state, id));
     }},
    {"uninstall_product", ArgumentName::id,
     [](const AppState& state, AppHandle&, Argument id) {
         return answer_with(uninstall_product(state, id));
     }},
    {"open_product_folder", ArgumentName::id,
     [](const AppState& state, AppHandle&, Argument id) {
         return answer_with(open_product_folder(state, id));
     }},
    {"open_data_folder", ArgumentName::none,
     [](const AppState& state, AppHandle&, Argument) {
         return answer_with(open_data_folder(state));
     }},
    {"open_link", ArgumentName::key,
     [](const AppState&, AppHandle&, Argument key) { return answer_with(open_link(key)); }},
    {"check_launcher_update", ArgumentName::none,
     [](const AppState& state, AppHandle&, Argument) {
         return answer_with(check_launcher_update(state));
     }},
    {"install_launcher_update", ArgumentName::none,
     [](const AppState& state, AppHandle& app, Argument) {
         return answer_with(install_launcher_update(state, app));
     }},
};

} // namespace

std::string_view argument_text(ArgumentName argument) {
    switch (argument) {
    case ArgumentName::id:
        return "id";
    case ArgumentName::key:
        return "key";
    case ArgumentName::none:
        break;
    }
    // Reached for none, whose empty name callers must not look up.
    return {};
}

// The span views a static array, so a decoded call may keep a pointer to its row.
std::span<const Command> command_table() {
    return kCommands;
}

} // namespace velmora
