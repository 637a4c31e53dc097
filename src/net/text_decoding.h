#pragma once

// Decoding a response body to UTF-8 text the way browsers do (the WHATWG Encoding Standard):
// a byte-order mark decides first and is removed; otherwise the charset named in Content-Type;
// otherwise UTF-8. Malformed sequences become U+FFFD; decoding never fails.
//
// Supported: UTF-8, UTF-16LE, UTF-16BE and the single-byte encodings (windows-125x,
// ISO-8859-x, KOI8-R/U, IBM866, macintosh, x-mac-cyrillic, windows-874) under their usual
// labels, converted through the platform's converter. Other labels fall back to UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The charset parameter of a Content-Type value, unquoted; absent when none is given.
std::optional<std::string> charset_of_content_type(std::string_view content_type);

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type);

namespace text_decoding_detail {
// The code point of byte `byte` (0x80 to 0xFF) in a single-byte encoding, by the platform's
// converter; absent when the converter has no mapping for it. `encoding` names the encoding as
// iconv does; `code_page` as Windows does.
std::optional<char32_t> single_byte_code_point(const char* iconv_name, unsigned code_page,
                                               unsigned char byte);
} // namespace text_decoding_detail

} // namespace velmora
