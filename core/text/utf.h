#pragma once

// Unicode text conversions used across the launcher. Text inside the launcher is UTF-8 in
// std::string; the Windows API speaks UTF-16. Ill-formed input never fails a conversion: each
// maximal ill-formed subsequence becomes U+FFFD, as the WHATWG Encoding Standard decodes.
// The wide strings of the Windows API have their own header, core/text/utf_win.h, for Windows code.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

bool is_valid_utf8(std::string_view bytes);

// UTF-8 bytes to well-formed UTF-8, replacing ill-formed sequences with U+FFFD.
std::string repair_utf8(std::string_view bytes);

// UTF-8 bytes to code points (ill-formed sequences become U+FFFD).
std::u32string utf8_to_utf32(std::string_view bytes);

// UTF-8 bytes to UTF-16 (ill-formed sequences become U+FFFD).
std::u16string utf8_to_utf16(std::string_view bytes);

// UTF-16 units to UTF-8 (unpaired surrogates become U+FFFD).
std::string utf16_to_utf8(std::u16string_view units);

// One code point appended as UTF-8; surrogates and values above U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// Paths from and to UTF-8 text. A path built from a narrow string on Windows would be read in
// the ANSI code page; these always mean UTF-8.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

} // namespace velmora
