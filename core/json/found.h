#pragma once

// How the reader names a value it met where another type was needed, in "invalid type: {found},
// expected {expected}": "null", "boolean `true`", "integer `-5`", "floating point `1.5`",
// "string \"abc\"", "sequence", "map".

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::json {

std::string found_integer(std::uint64_t value);
std::string found_integer(std::int64_t value);
// Shortest text that reads back as the same number, always with a "." or an exponent.
std::string found_float(double value);
// The string quoted, with quotation marks, backslashes and control characters escaped.
std::string found_string(std::string_view value);

} // namespace velmora::json
