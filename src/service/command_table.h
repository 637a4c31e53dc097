#pragma once

// The commands the page may call: one row per command with its name, its one text argument and the
// code that runs it. This table is the service's whole side of the command list; the page's side
// is checked against the same contract file (ui/src/bridge/contract.json) by the tests of both.

#include "src/host/app_handle.h"
#include "src/host/bridge.h"
#include "src/service/app_state.h"

#include <span>
#include <string_view>

namespace velmora {

// The name of a command's one text argument in the page's arguments object.
enum class ArgumentName { none, id, key };

// "id" or "key"; empty for none.
std::string_view argument_text(ArgumentName argument);

// Runs one command on a worker thread. `argument` is the text of the command's argument (empty
// for a command without one). Answers with the command's JSON result or its failure sentence.
using CommandHandler = BridgeAnswer (*)(const AppState& state, AppHandle& app,
                                        std::string_view argument);

struct Command {
    std::string_view name;
    ArgumentName argument;
    CommandHandler handler;
};

// Every command, in the order the contract file lists them.
std::span<const Command> command_table();

} // namespace velmora
