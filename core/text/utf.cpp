/*
 * Converts between UTF-8, UTF-16 and UTF-32 and replaces ill-formed input with U+FFFD. Everything
 * that reads UTF-8 here, apart from the path conversion, shares one decoder, which hands code
 * points and errors to two callbacks; the callers differ only in what those do. Writing UTF-8 goes
 * through append_utf8, which also catches surrogates and values beyond U+10FFFF.
 */
#include "core/text/utf.h"

#include <cstdint>

namespace velmora {
namespace {

// Walks UTF-8 by the WHATWG decoder: each maximal ill-formed subsequence yields one U+FFFD.
template <typename Emit, typename Invalid>
void decode_utf8(std::string_view bytes, Emit emit, Invalid invalid) {
    char32_t code_point = 0;
    // needed is the number of continuation bytes the lead byte calls for, 0 between sequences;
    // seen is how many have arrived.
    int needed = 0;
    int seen = 0;
    // The range allowed for the next continuation byte. Some lead bytes narrow it for the byte
    // right after them.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            if (byte <= 0x7F) {
                emit(char32_t{byte});
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
                code_point = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                // After E0, a byte below A0 would be an overlong form; after ED, one above 9F
                // would encode a surrogate.
                lower = byte == 0xE0 ? 0xA0 : 0x80;
                upper = byte == 0xED ? 0x9F : 0xBF;
                needed = 2;
                code_point = byte & 0x0F;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // After F0, a byte below 90 would be overlong; after F4, one above 8F would pass
                // U+10FFFF.
                lower = byte == 0xF0 ? 0x90 : 0x80;
                upper = byte == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
                code_point = byte & 0x07;
            } else {
                // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence.
                invalid();
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            code_point = 0;
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            invalid();
            // needed is 0 by now, so the second reading always moves on. E2 82 41 gives one U+FFFD
            // and then "A".
            --i; // the byte starts afresh
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code_point = (code_point << 6) | (byte & 0x3F);
        if (++seen == needed) {
            emit(code_point);
            code_point = 0;
            needed = seen = 0;
        }
    }
    // Input that ends inside a sequence counts as one error, however many of its bytes arrived.
    if (needed != 0)
        invalid();
}

// Expects a code point that is no surrogate and at most U+10FFFF, as decode_utf8 emits. U+1F600
// less 0x10000 is 0xF600, which splits into D83D and DE00.
void append_utf16(std::u16string& out, char32_t code_point) {
    if (code_point < 0x10000) {
        out.push_back(static_cast<char16_t>(code_point));
    } else {
        code_point -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
    }
}

} // namespace

void append_utf8(std::string& out, char32_t cp) {
    // Replacing first keeps the branches below to values that fit in one to four bytes.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = kReplacementCharacter;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_valid_utf8(std::string_view bytes) {
    bool valid = true;
    decode_utf8(
        bytes, [](char32_t) {}, [&] { valid = false; });
    return valid;
}

std::string repair_utf8(std::string_view bytes) {
    std::string out;
    // May be outgrown, since one bad byte becomes the three bytes of U+FFFD.
    out.reserve(bytes.size());
    const auto emit = [&](char32_t cp) { append_utf8(out, cp); };
    decode_utf8(bytes, emit, [&] { emit(kReplacementCharacter); });
    return out;
}

std::u32string utf8_to_utf32(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    decode_utf8(
        bytes, [&](char32_t cp) { out.push_back(cp); },
        [&] { out.push_back(kReplacementCharacter); });
    return out;
}

std::u16string utf8_to_utf16(std::string_view bytes) {
    std::u16string out;
    // Enough for any input: no sequence gives more units than it has bytes.
    out.reserve(bytes.size());
    const auto emit = [&](char32_t cp) { append_utf16(out, cp); };
    decode_utf8(bytes, emit, [&] { emit(kReplacementCharacter); });
    return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            const char32_t cp =
                0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            append_utf8(out, cp);
            // Skips the low surrogate, which was used up with the high one.
            ++i;
        } else {
            append_utf8(out, unit); // a lone surrogate becomes U+FFFD inside append_utf8
        }
    }
    return out;
}

std::filesystem::path path_from_utf8(std::string_view text) {
    // A char8_t string is read as UTF-8 on every platform, whereas plain char would go through the
    // active code page on Windows.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace velmora
