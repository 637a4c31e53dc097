#pragma once

// Unicode-aware text rules shared by name matching and address checks: lower-casing by the
// Unicode default case conversion, the alphanumeric class, and white space. All input is UTF-8;
// ill-formed sequences count as U+FFFD.

#include <string>
#include <string_view>

namespace velmora {

// The Unicode lower-case form: full mappings (U+0130 becomes "i\u0307") and the final form of
// capital sigma at the end of a word.
std::string to_lower_unicode(std::string_view text);

// Alphabetic or numeric by the Unicode character properties.
bool is_unicode_alphanumeric(char32_t code_point);

// The Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

// `text` without leading and trailing Unicode white space.
std::string_view trim_unicode_white_space(std::string_view text);

} // namespace velmora
