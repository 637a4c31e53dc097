#pragma once

// Comparing paths component by component, as written.

#include <filesystem>

namespace velmora {

// Whether `path` begins with every component of `folder`, compared as written: neither is
// resolved, so letter case and links count as they stand.
bool starts_with_components(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace velmora
