#pragma once

// The setup step: everything the service needs before it answers its first command.

#include "core/failure.h"
#include "core/system/environment.h"
#include "src/service/app_state.h"

namespace velmora {

// Resolves the data folder, takes its lock (core/system/data_folder_lock.h; kept in the state for
// the life of the process), clears what earlier runs left behind (clear_leftovers: the downloads
// folder, staging, aside and unrecorded version folders; every failure ignored, so a locked
// leftover never stops the launcher), and builds the shared state. The data folder is created
// to hold the lock file. Fails with
//   "the local application data folder could not be found" when no base folder is set;
//   "another copy of the Velmora Launcher is already running with the data folder {folder}; this
//    one closes" when another process holds the lock: nothing is cleared then.
// A folder that cannot be locked at all (read-only) is used without the lock and without the
// clearing.
Described<AppState> setup_app_state(const EnvironmentLookup& env);

} // namespace velmora
