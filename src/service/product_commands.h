#pragma once

// The commands that act on a product already on the machine, or on the launcher's surroundings:
// launch_product, uninstall_product, open_product_folder, open_data_folder and open_link. Each
// fails with one sentence for the user.

#include "core/failure.h"
#include "src/service/app_state.h"
#include "src/service/contract.h"

#include <string_view>

namespace velmora {

// Starts the product's program and does not wait for it: the managed copy's launch program (its
// record's arguments, the copy's root as working folder) when the record is usable, otherwise the
// program of a copy found in the uninstall registry.
Described<void> launch_product(const AppState& state, std::string_view id);

// Removes a managed copy (the whole product folder, then its record in state.json), or, for a
// copy installed by a setup program, opens the system's installed-apps settings. Refused while an
// install of the product runs; holds installs of the product back while it removes the folder.
// Answers with the product's fresh status.
Described<ProductStatus> uninstall_product(const AppState& state, std::string_view id);

// Shows the installed copy's folder in the file manager.
Described<void> open_product_folder(const AppState& state, std::string_view id);

// Creates the data folder when it is missing and shows it in the file manager.
Described<void> open_data_folder(const AppState& state);

// Opens the maker's web page named by `key` (see links.h) in the default browser.
Described<void> open_link(std::string_view key);

} // namespace velmora
