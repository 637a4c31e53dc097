#pragma once

// Runs a decoded command against the shared state. Called on a worker thread.

#include "src/host/app_handle.h"
#include "src/host/bridge.h"
#include "src/lib/app_state.h"
#include "src/lib/command_table.h"

#include <string_view>

namespace velmora {

// The answer for commands that come with a later version of the launcher.
inline constexpr std::string_view kNotAvailableYet = "This action is not available yet.";

// Runs `call` and answers with its JSON result or its failure sentence.
BridgeAnswer run_command(const AppState& app, AppHandle& handle, const CommandCall& call);

} // namespace velmora
