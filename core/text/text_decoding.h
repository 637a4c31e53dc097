#pragma once

// Decoding a response body to UTF-8 text the way browsers do (the WHATWG Encoding Standard):
// a byte-order mark decides first and is removed; otherwise the charset named in Content-Type;
// otherwise, and for a charset no browser knows, UTF-8. Every label browsers know is honoured
// (web_encodings.h): UTF-8, UTF-16, the single-byte encodings, the East Asian multi-byte ones,
// x-user-defined and the replacement encoding. Malformed sequences become U+FFFD; decoding never
// fails. The character tables come from the platform's converter (encoding_indexes.h).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The charset parameter of a Content-Type value, unquoted; absent when none is given.
std::optional<std::string> charset_of_content_type(std::string_view content_type);

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type);

namespace text_decoding_detail {

// How the platform's converter names one encoding: iconv's name on Linux, the code page on
// Windows, and a code page to use instead where that one is not installed (0: none).
struct PlatformEncoding {
    const char* iconv_name;
    unsigned code_page;
    unsigned fallback_code_page = 0;
};

// Decodes each sequence on its own with the platform's converter (text_decoding_posix.cpp,
// text_decoding_win.cpp): the one code point it stands for, or 0xFFFFFFFF when the converter
// refuses it, has no mapping for it, or gives anything but one code point. All of them are
// 0xFFFFFFFF when the platform lacks the encoding.
std::vector<char32_t> platform_code_points(PlatformEncoding encoding,
                                           std::span<const std::string> sequences);

} // namespace text_decoding_detail

} // namespace velmora
