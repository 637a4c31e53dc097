#pragma once

// The three outcomes of asking the release bucket for a product's manifest.

#include "core/catalog.h"
#include "core/manifest.h"

#include <functional>
#include <string>
#include <variant>

namespace velmora {

// The bucket answered that the folder has no latest.json.
struct NotPublished {
    friend bool operator==(const NotPublished&, const NotPublished&) = default;
};

// A validated release, "not published", or the sentence that says why the fetch failed.
using ManifestOutcome = std::variant<Release, NotPublished, std::string>;

// Fetches and validates the manifest of a product's bucket folder. Blocks on the network; safe
// to call from several threads at once.
using ManifestSource = std::function<ManifestOutcome(const ProductEntry& product)>;

} // namespace velmora
