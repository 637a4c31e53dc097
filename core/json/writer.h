#pragma once

// How a JSON string is written: the quoting of PrettyWriter (pretty_writer.h), for the few places
// that write a string into other text.

#include <string>
#include <string_view>

namespace velmora::json {

// Appends `text` as a JSON string: quotation marks around it; quotation mark and backslash
// escaped with a backslash; \b \t \n \f \r; other characters below U+0020 as \u00xx (lower-case
// hexadecimal); everything else, "/" and non-ASCII included, unchanged.
void append_quoted(std::string& out, std::string_view text);

} // namespace velmora::json
