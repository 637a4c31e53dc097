#pragma once

// The setup step: everything the service needs before it answers its first command.

#include "core/environment.h"
#include "core/failure.h"
#include "src/lib/app_state.h"

namespace velmora {

// Resolves the data folder, clears what earlier runs left behind (clear_leftovers: the downloads
// folder, staging and aside folders; every failure ignored, so a locked leftover never stops the
// launcher), and builds the shared state. The
// data folder itself is not created; it appears with the first file written into it. Fails with
// "the local application data folder could not be found" when no base folder is set.
Described<AppState> setup_app_state(const EnvironmentLookup& env);

} // namespace velmora
