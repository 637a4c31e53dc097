#pragma once

// The launcher's own update: its release is published in the bucket folder "launcher" like a
// product's, and only a setup program that is strictly newer than the running launcher is offered.

#include "core/failure.h"
#include "src/host/app_handle.h"
#include "src/lib/app_state.h"
#include "src/lib/contract.h"

#include <optional>

namespace velmora {

// The newer launcher published in the bucket, or none (not published, an archive, or not
// strictly newer). Fails with the manifest fetch's sentence. Blocks on the network.
Described<std::optional<LauncherUpdate>> check_launcher_update(const AppState& state);

// Checks afresh, downloads the update under the install-jobs id "launcher" (progress events with
// that id), starts the downloaded setup and asks the application to end with status 0. The
// downloaded file is kept: the running setup uses it. Fails with one sentence; the launcher then
// keeps running.
Described<void> install_launcher_update(const AppState& state, AppHandle& app);

} // namespace velmora
