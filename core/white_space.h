#pragma once

// Trimming by the Unicode White_Space property (tab to carriage return, space, U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000), as people expect of text
// copied from anywhere.

#include <string_view>

namespace velmora {

// `text` without leading and trailing white space. Ill-formed UTF-8 is never trimmed into.
std::string_view trim_white_space(std::string_view text);

} // namespace velmora
