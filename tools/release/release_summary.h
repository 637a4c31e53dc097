#pragma once

// A validated release as people read it: one "name  value" line per field, in the manifest's
// terms, with texts that could hide characters (launch arguments) written as JSON strings.

#include "core/records/manifest.h"

#include <string>
#include <string_view>

namespace velmora::release_tool {

std::string release_summary(const Release& release, std::string_view platform_key);

// "archive" or "installer".
std::string_view kind_name(PackageKind kind);

} // namespace velmora::release_tool
