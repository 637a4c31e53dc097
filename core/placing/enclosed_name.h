#pragma once

// Which archive entry names may be unpacked: a name must stay inside the folder it is unpacked
// into, on every platform, read as Windows reads a path.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The components of `name` to append to the unpacking folder, with "." dropped and ".." applied,
// or nullopt when the name is unsafe:
//  - it contains NUL;
//  - "/" and "\" both separate components; a leading separator (a root, a UNC "\\server\share"
//    prefix) or a drive letter with a colon is refused;
//  - walking the components, ".." may never climb above the start;
//  - a component that Windows would not take as a plain file name inside the folder: one that
//    holds ":" (alternate data streams, drive-relative forms), one of < > | ? * " or a control
//    character, a device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9, LPT0-LPT9 and
//    COM/LPT with a superscript 1, 2 or 3, in any case, also with an extension or trailing
//    spaces), or one that ends in "." or " " (Windows strips those, so two different names would
//    reach one file).
// A name with no components left (empty, or only "." and separators) gives an empty list.
std::optional<std::vector<std::string>> enclosed_name_components(std::string_view name);

// The name as a sentence may quote it: control characters (NUL among them, which would cut the
// text short) are shown as \u00XX; everything else stays as it is.
std::string printable_name(std::string_view name);

} // namespace velmora
