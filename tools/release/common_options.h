#pragma once

// The options several commands share, checked the same way everywhere.

#include "core/failure.h"
#include "core/target_platform.h"
#include "tools/release/options.h"

#include <string>

namespace velmora::release_tool {

inline constexpr OptionSpec kFolderOption{"folder", OptionArity::single, Presence::required};
inline constexpr OptionSpec kPlatformOption{"platform"};

// --folder: one bucket folder, a safe name, since the launcher accepts no download address
// outside such a folder. Fails with a description for the usage error.
Described<std::string> folder_option(const ParsedOptions& options);

// --platform: "windows-x86_64" or "linux-x86_64"; this build's own platform when not given.
Described<TargetPlatform> platform_option(const ParsedOptions& options);

} // namespace velmora::release_tool
