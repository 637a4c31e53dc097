#pragma once

// Detection of products installed by their own setup programs, through the uninstall entries
// Windows keeps for the installed-apps list. Reads the registry and the file system only; keeps
// no state, so several detections may run at once. Nothing here fails: a key, value or folder
// that cannot be read is passed over.

#include "core/system/registry.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// What an uninstall entry says about an installed copy.
struct DetectedCopy {
    std::string display_name; // DisplayName without surrounding white space
    std::optional<std::string> version;
    std::optional<std::filesystem::path> install_location;
    std::optional<std::filesystem::path> program; // the program file to start, when known

    friend bool operator==(const DetectedCopy&, const DetectedCopy&) = default;
};

// The first uninstall entry whose DisplayName matches one of `match_names`, searched under
// HKEY_CURRENT_USER, then HKEY_LOCAL_MACHINE, then HKEY_LOCAL_MACHINE's 32-bit entries; nothing
// when none matches. Walks the lists anew on every call.
std::optional<DetectedCopy> detect_installed(std::span<const std::string_view> match_names);
std::optional<DetectedCopy> detect_installed(std::span<const std::string_view> match_names,
                                             const Registry& registry);

// The one program file (a regular file named *.exe, uninstallers "unins*" left out) directly in
// `folder`; nothing when there is none, when there are several (no guessing), or when the
// folder cannot be listed.
std::optional<std::filesystem::path> find_program_in_folder(const std::filesystem::path& folder);

// The rules detection is made of, for callers and tests that need one on its own.

// True when the display name, trimmed and lower-cased, begins with the lower-cased match name
// and the match name ends at a word boundary (the next character is not a letter or digit).
bool display_name_matches(std::string_view display_name, std::string_view match_name);

// Registry text as detection uses InstallLocation and DisplayVersion: white space trimmed,
// surrounding quotation marks removed, trimmed again; nothing when that leaves nothing.
std::optional<std::string> clean_registry_text(std::string_view text);

// The path that DisplayIcon names, with an icon index (",0", ", -101") and surrounding quotes
// removed. Whether it is the program is decided by the caller (".exe", existing file).
std::string display_icon_path(std::string_view display_icon);

} // namespace velmora
