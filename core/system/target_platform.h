#pragma once

// The platform this build installs products for: which entry of a release manifest it reads and
// what it says when a release has none. Chosen once, at build time (VELMORA_TARGET_PLATFORM).

#include "core/version.h"

#include <string_view>

namespace velmora {

// Whether a setup program (EXE or MSI) published for the platform can be run. Linux has no
// uninstall registry in which a setup could leave its copy for the launcher to find, so a setup
// there could never end in an installed product: its releases read as if none were published.
enum class SetupPrograms { run, refused };

// What a launch path must end with: Windows programs are ".exe" files, Linux programs have no
// extension of their own.
enum class ProgramNames { exe_suffix, any };

struct TargetPlatform {
    std::string_view key;            // the manifest's platform key
    std::string_view missing_reason; // the rejection reason when a manifest lacks that key
    SetupPrograms setup_programs;
    ProgramNames program_names;
};

inline constexpr TargetPlatform kWindowsX64{"windows-x86_64", "no Windows x64 build",
                                            SetupPrograms::run, ProgramNames::exe_suffix};
inline constexpr TargetPlatform kLinuxX64{"linux-x86_64", "no Linux x64 build",
                                          SetupPrograms::refused, ProgramNames::any};

// CMake accepts only the two keys above, so anything but Linux is Windows.
inline constexpr TargetPlatform kTargetPlatform =
    kTargetPlatformKey == kLinuxX64.key ? kLinuxX64 : kWindowsX64;

} // namespace velmora
