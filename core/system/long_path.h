#pragma once

// Windows refuses paths of MAX_PATH (260) characters or more unless they are given in the
// "\\?\" form, which the file API passes on without its usual clean-up. Product trees are deep
// ("...\apps\{id}\{version}.partial\..."), so every Windows file operation and the process start
// hand their paths through windows_api_path. Pure text: the same on every platform, so the rules
// are tested everywhere.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Paths shorter than this are handed to Windows as they are; CreateDirectoryW is the tightest
// limit (MAX_PATH minus room for an 8.3 file name).
inline constexpr std::size_t kLongestShortPath = 247;

// The "\\?\" form of an absolute path ("C:\..." becomes "\\?\C:\...", "\\server\share\..."
// becomes "\\?\UNC\server\share\..."), with the clean-up Windows would otherwise do itself:
// "/" made "\", repeated separators collapsed, "." dropped, ".." applied (never above the root),
// and trailing dots and spaces removed from the last component. Anything else (relative,
// drive-relative "C:x", rooted without a drive "\x", device "\\.\" and already prefixed "\\?\"
// paths, the empty path) is returned unchanged.
std::wstring windows_long_path(std::wstring_view path);

// The path to hand to a Windows API call: the long form when the path is longer than
// kLongestShortPath, otherwise the path as it is, so short paths behave exactly as before.
std::wstring windows_api_path(std::wstring_view path);

} // namespace velmora
