#pragma once

// Code tables compiled into the program, for encodings that a platform's converter lacks:
// Windows has no code page for ISO-8859-10, ISO-8859-14 and ISO-8859-16, and not every Windows
// (Wine among them) has the one for gb18030. They are used on every platform, so a body decodes
// the same everywhere.

#include "core/text/web_encodings.h"

#include <array>
#include <cstddef>
#include <optional>

namespace velmora::fixed_code_tables {

// Bytes 0xA0 to 0xFF of ISO-8859-10, -14 or -16 (bytes 0x80 to 0x9F are the C1 controls);
// absent for every other encoding.
std::optional<std::array<char32_t, 96>> iso_8859_upper_part(WebEncoding encoding);

// The code point of a four-byte gb18030 sequence by its position ("pointer"); 0xFFFFFFFF for
// positions that hold no character. Below the supplementary planes the positions run through
// 206 ranges of consecutive code points; above, they follow U+10000 one by one.
char32_t gb18030_four_byte_code_point(std::size_t pointer);

} // namespace velmora::fixed_code_tables
