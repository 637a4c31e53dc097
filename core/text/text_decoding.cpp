/*
 * Turns a response body into UTF-8 text. The encoding is settled first by a byte-order mark and
 * then by the Content-Type charset; a marked body goes straight to its decoder, while other bodies
 * pass through decode_as, which picks a decoder by encoding. UTF-16 is gathered into 16-bit units
 * before conversion, and the byte-by-byte decoders append each code point as they go. No state is
 * kept between calls.
 */
#include "core/text/text_decoding.h"

#include "core/text/ascii.h"
#include "core/text/encoding_indexes.h"
#include "core/text/multi_byte_decoders.h"
#include "core/text/utf.h"
#include "core/text/web_encodings.h"

#include <algorithm>

namespace velmora {
namespace {

std::string decode_utf16(std::string_view bytes, bool big_endian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 30 42 give 0x3042 in big-endian order and 0x4230 in little-endian order.
        // Surrogates are stored as they come and paired later by utf16_to_utf8.
        units.push_back(
            static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first));
    }
    std::string text = utf16_to_utf8(units);
    if (bytes.size() % 2 != 0) // a lone final byte
        append_utf8(text, kReplacementCharacter);
    return text;
}

std::string decode_single_byte(std::string_view bytes, WebEncoding encoding) {
    const auto& upper_half = encoding_indexes::single_byte_upper_half(encoding);
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The table covers only bytes 0x80 to 0xFF, so byte 0xE9 reads entry 0x69. ASCII bypasses
        // it.
        const char32_t code_point = byte < 0x80 ? char32_t{byte} : upper_half[byte - 0x80];
        append_utf8(text, code_point == encoding_indexes::kNoCodePoint ? kReplacementCharacter
                                                                       : code_point);
    }
    return text;
}

// Bytes above ASCII map to a private-use block, so binary data survives a round trip.
std::string decode_x_user_defined(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Byte 0x80 becomes U+F780 and 0xFF becomes U+F7FF, so the low eight bits of the code
        // point are still the original byte.
        append_utf8(text, byte < 0x80 ? char32_t{byte} : char32_t{0xF780} + byte - 0x80);
    }
    return text;
}

// The encodings that browsers refuse to decode for safety: a body in them reads as one U+FFFD.
std::string decode_replacement(std::string_view bytes) {
    std::string text;
    // An empty body stays empty; only a body with content yields the single U+FFFD.
    if (!bytes.empty())
        append_utf8(text, kReplacementCharacter);
    return text;
}

std::string decode_as(WebEncoding encoding, std::string_view body) {
    switch (encoding) {
    case WebEncoding::utf8:
        return repair_utf8(body);
    case WebEncoding::utf16le:
        return decode_utf16(body, false);
    case WebEncoding::utf16be:
        return decode_utf16(body, true);
    case WebEncoding::gbk:
    case WebEncoding::gb18030:
        return decode_gb18030(body);
    case WebEncoding::big5:
        return decode_big5(body);
    case WebEncoding::euc_jp:
        return decode_euc_jp(body);
    case WebEncoding::iso_2022_jp:
        return decode_iso_2022_jp(body);
    case WebEncoding::shift_jis:
        return decode_shift_jis(body);
    case WebEncoding::euc_kr:
        return decode_euc_kr(body);
    case WebEncoding::replacement:
        return decode_replacement(body);
    case WebEncoding::x_user_defined:
        return decode_x_user_defined(body);
    // Every encoding without a case above is taken to have a single-byte table, so a new
    // multi-byte encoding needs its own case.
    default:
        return decode_single_byte(body, encoding);
    }
}

std::string trim_and_lower(std::string_view text) {
    return ascii_lower(trim_ascii(text, kAsciiWhiteSpace));
}

} // namespace

std::optional<std::string> charset_of_content_type(std::string_view content_type) {
    std::size_t at = content_type.find(';');
    while (at != std::string_view::npos) {
        std::string_view parameter = content_type.substr(at + 1);
        const std::size_t next = parameter.find(';');
        // The last parameter has no closing semicolon; next is then npos and substr takes the
        // rest.
        const std::string_view this_one = parameter.substr(0, next);
        const auto equals = this_one.find('=');
        if (equals != std::string_view::npos &&
            trim_and_lower(this_one.substr(0, equals)) == "charset") {
            std::string value = trim_and_lower(this_one.substr(equals + 1));
            // Requiring two characters keeps a lone quote from counting as both the opening and
            // the closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        // next counts from the start of parameter, which is at + 1. In "text/html; a=b;
        // charset=x", at is 9 and next is 4, so the search moves on to the semicolon at 14.
        at = next == std::string_view::npos ? next : at + 1 + next;
    }
    return std::nullopt;
}

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type) {
    if (body.starts_with("\xEF\xBB\xBF"))
        return repair_utf8(body.substr(3));
    if (body.starts_with("\xFE\xFF"))
        return decode_utf16(body.substr(2), true);
    if (body.starts_with("\xFF\xFE"))
        return decode_utf16(body.substr(2), false);

    // Stays UTF-8 when there is no Content-Type, no charset in it, or a label that
    // encoding_for_label does not know.
    WebEncoding encoding = WebEncoding::utf8;
    if (content_type)
        if (auto charset = charset_of_content_type(*content_type))
            encoding = encoding_for_label(*charset).value_or(WebEncoding::utf8);
    return decode_as(encoding, body);
}

} // namespace velmora
