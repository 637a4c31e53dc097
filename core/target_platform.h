#pragma once

// The platform this build installs products for: which entry of a release manifest it reads and
// what it says when a release has none. Chosen once, at build time (VELMORA_TARGET_PLATFORM).

#include "core/version.h"

#include <string_view>

namespace velmora {

struct TargetPlatform {
    std::string_view key;            // the manifest's platform key
    std::string_view missing_reason; // the rejection reason when a manifest lacks that key
};

inline constexpr TargetPlatform kWindowsX64{"windows-x86_64", "no Windows x64 build"};
inline constexpr TargetPlatform kLinuxX64{"linux-x86_64", "no Linux x64 build"};

// CMake accepts only the two keys above, so anything but Linux is Windows.
inline constexpr TargetPlatform kTargetPlatform =
    kTargetPlatformKey == kLinuxX64.key ? kLinuxX64 : kWindowsX64;

} // namespace velmora
