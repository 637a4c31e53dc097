#pragma once

// Runs a decoded command against the shared state. Called on a worker thread.

#include "src/host/app_handle.h"
#include "src/host/bridge.h"
#include "src/lib/app_state.h"
#include "src/lib/command_table.h"

#include <string_view>

namespace velmora {

// Runs `call` and answers with its JSON result or its failure sentence.
BridgeAnswer run_command(const AppState& state, AppHandle& app, const CommandCall& call);

} // namespace velmora
