#pragma once

// install_product and cancel_install: one call carries a whole install of a catalogue product,
// from the release manifest to the installed build, and answers with the product's fresh status.

#include "core/failure.h"
#include "src/host/app_handle.h"
#include "src/service/app_state.h"
#include "src/service/contract.h"

#include <string_view>

namespace velmora {

// Installs or updates product `id` from its published release: registers the id in the install
// jobs, fetches and validates the manifest, downloads and verifies the package (progress events
// "downloading"), then either runs the setup program and waits for it (one "installing" event),
// or unpacks the archive into the product's folder (events "unpacking"), records it in
// state.json and removes older versions. The downloaded package is deleted either way. Leaves
// the install jobs before answering. Blocks for the whole install; run it on a worker thread.
// Fails with one sentence (see install.cpp); a setup closed early is not a failure.
Described<ProductStatus> install_product(const AppState& state, AppHandle& app,
                                         std::string_view id);

// Asks the running install of `id` (a product id or "launcher") to stop its download. An id that
// is not running is ignored. Unpacking and setup programs are never interrupted.
void cancel_install(const AppState& state, std::string_view id);

} // namespace velmora
