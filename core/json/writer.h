#pragma once

// Pieces for writing JSON text by hand where the layout must be exact (the state file).

#include <string>
#include <string_view>

namespace velmora::json {

// Appends `text` as a JSON string: quotation marks around it; quotation mark and backslash
// escaped with a backslash; \b \t \n \f \r; other characters below U+0020 as \u00xx (lower-case
// hexadecimal); everything else, "/" and non-ASCII included, unchanged.
void append_quoted(std::string& out, std::string_view text);

} // namespace velmora::json
