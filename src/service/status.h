#pragma once

// Product status: what is installed, what the bucket publishes, and whether that is an update.
// Nothing is cached; every answer is computed from the state file, the registry, the file system
// and, for a refresh, the bucket at the moment it is asked for (the first refresh of a product,
// from a fetch begun at most a few seconds earlier: early_releases.h).

#include "core/records/catalog.h"
#include "core/records/manifest.h"
#include "src/service/app_state.h"
#include "src/service/contract.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

// The bucket answered that the product's folder has no latest.json.
struct NotPublished {
    friend bool operator==(const NotPublished&, const NotPublished&) = default;
};

// What asking the bucket gave: a validated release, "not published", or the sentence that says
// why the fetch failed.
using ManifestOutcome = std::variant<Release, NotPublished, std::string>;

// Every catalogue product without asking the bucket: all "unknown". Reads the state file once
// and the registry where needed; never fails.
Overview overview(const AppState& state);

// One product with a fresh look at the bucket (the first refresh may take the fetch begun at
// start-up). Fails only with "Unknown product."; bucket problems become part of the status.
Described<ProductStatus> refresh_product(const AppState& state, std::string_view id);

// A product's status with a manifest fetch. The installed copy is read after the fetch, so it
// reflects the machine at the moment of the answer.
ProductStatus product_status(const AppState& state, const ProductEntry& product);

// The copy of the product on this machine: the managed record when its folder lies inside the
// apps folder and exists, else what the uninstall registry says; nothing when neither has one.
std::optional<InstalledCopy> installed_copy(const AppState& state, const ProductEntry& product);

// Assembles a status from its parts; `outcome` is null when the bucket was not asked.
ProductStatus build_status(const ProductEntry& product, std::optional<InstalledCopy> installed,
                           const ManifestOutcome* outcome);

} // namespace velmora
