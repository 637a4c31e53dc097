#pragma once

// Base64 with the standard alphabet and "=" padding, as in RFC 4648 section 4. Decoding is
// strict: one text for each byte string, so a key or a signature has exactly one written form.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// The padded encoding of `bytes`; empty for empty input.
std::string base64_encode(std::string_view bytes);

// The bytes `text` encodes, or nullopt when it is not canonical padded base64: a length that is
// not a multiple of four, a character outside the alphabet (whitespace included), misplaced
// padding, or padding bits that are not zero.
std::optional<std::string> base64_decode(std::string_view text);

// Decodes `text` into `out` when it is canonical base64 of exactly out.size() bytes; otherwise
// returns false and leaves `out` unchanged.
bool base64_decode_into(std::string_view text, std::span<std::uint8_t> out);

} // namespace velmora
