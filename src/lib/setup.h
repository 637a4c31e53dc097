#pragma once

// The setup step: everything the service needs before it answers its first command.

#include "core/environment.h"
#include "core/failure.h"
#include "src/lib/app_state.h"

namespace velmora {

// Resolves the data folder, deletes what earlier runs left in its downloads folder (ignoring
// every failure: a locked leftover must not stop the launcher), and builds the shared state. The
// data folder itself is not created; it appears with the first file written into it. Fails with
// "the local application data folder could not be found" when no base folder is set.
Described<AppState> setup_app_state(const EnvironmentLookup& env);

} // namespace velmora
