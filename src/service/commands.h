#pragma once

// A call from the page: the bridge's decoding of it, and running it. The command name must be one
// of the command table's and its argument (`id` or `key`) must be present as text; a call that
// fails here is refused before any command code runs.

#include "core/failure.h"
#include "src/host/app_handle.h"
#include "src/host/bridge.h"
#include "src/service/app_state.h"
#include "src/service/command_table.h"

#include <string>
#include <string_view>

namespace velmora {

// A decoded call: its row of the command table, and its one text argument (empty for commands
// without one).
struct CommandCall {
    const Command* command = nullptr;
    std::string argument;

    friend bool operator==(const CommandCall&, const CommandCall&) = default;
};

// Decodes the page's call. `args_json` is the JSON text of the arguments object; members other
// than the command's argument are ignored. Fails with the sentence the page receives.
Described<CommandCall> decode_command_call(std::string_view name, std::string_view args_json);

// Runs `call` on the calling (worker) thread and answers with its JSON result or its failure
// sentence.
BridgeAnswer run_command(const AppState& state, AppHandle& app, const CommandCall& call);

} // namespace velmora
