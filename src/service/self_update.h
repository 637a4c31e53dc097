#pragma once

// The launcher's own update: its release is published in the bucket folder "launcher" like a
// product's, and only a setup program that is strictly newer than the running launcher is offered.
// Where setup programs are not run (Linux), the launcher came from the system's package manager
// and is updated by it: a strictly newer release of any kind is reported, never downloaded.

#include "core/failure.h"
#include "src/host/app_handle.h"
#include "src/service/app_state.h"
#include "src/service/contract.h"

#include <optional>

namespace velmora {

// The newer launcher published in the bucket, or none (not published, an archive, or not
// strictly newer). Fails with the manifest fetch's sentence. Blocks on the network. The first
// check may take the answer of the fetch begun at start-up (early_releases.h).
Described<std::optional<LauncherUpdate>> check_launcher_update(const AppState& state);

// Checks afresh, downloads the update under the install-jobs id "launcher" (progress events with
// that id), starts the downloaded setup and asks the application to end with status 0. The
// downloaded file is kept: the running setup uses it. Fails with one sentence; the launcher then
// keeps running. Where the package manager updates the launcher, nothing is downloaded and the
// sentence says where the newer version comes from.
Described<void> install_launcher_update(const AppState& state, AppHandle& app);

} // namespace velmora
