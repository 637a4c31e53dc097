/*
 * Lower-cases, classifies and trims UTF-8 text by Unicode rules. Character classes and case
 * mappings are found by binary search in the sorted tables of unicode_tables, except white space,
 * which is a fixed list. Lower-casing decodes the whole text first, since the form of a sigma
 * depends on its neighbours, while trimming decodes only one candidate sequence at a time from
 * either end.
 */
#include "core/text/unicode_text.h"

#include "core/text/unicode_tables.h"
#include "core/text/utf.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace velmora {
namespace {

using unicode_tables::CodePointRange;

constexpr char32_t kCapitalSigma = U'\u03A3';
constexpr char32_t kSmallSigma = U'\u03C3';
constexpr char32_t kFinalSigma = U'\u03C2';
constexpr char32_t kCapitalIWithDot = U'\u0130';

// Needs ranges sorted by first and not overlapping. The search finds the first range that starts
// after the code point, so only the one before it can contain it. With 41-5A and 61-7A, 0x5F lands
// on the second range, and the first ends too early, so the answer is false.
bool in_ranges(std::span<const CodePointRange> ranges, char32_t code_point) {
    const auto after = std::upper_bound(
        ranges.begin(), ranges.end(), code_point,
        [](char32_t value, const CodePointRange& range) { return value < range.first; });
    return after != ranges.begin() && code_point <= std::prev(after)->last;
}

// The table must be sorted by its from field; a code point without an entry is returned unchanged.
char32_t simple_lower(char32_t code_point) {
    const auto table = unicode_tables::lower_case();
    const auto found = std::lower_bound(table.begin(), table.end(), code_point,
                                        [](const unicode_tables::LowerCaseMapping& entry,
                                           char32_t value) { return entry.from < value; });
    return found != table.end() && found->from == code_point ? found->to : code_point;
}

bool is_cased(char32_t c) {
    return in_ranges(unicode_tables::cased(), c);
}
bool is_case_ignorable(char32_t c) {
    return in_ranges(unicode_tables::case_ignorable(), c);
}

// Capital sigma ends a word when a cased letter comes before it and none after it, looking past
// case-ignorable characters such as apostrophes and combining marks on both sides.
bool sigma_is_final(const std::u32string& text, std::size_t index) {
    bool cased_before = false;
    for (std::size_t i = index; i-- > 0;) {
        // This test comes before the cased one, so a character in both classes is skipped and does
        // not decide the result.
        if (is_case_ignorable(text[i]))
            continue;
        cased_before = is_cased(text[i]);
        break;
    }
    // A sigma with no cased letter before it, such as one standing alone, takes the ordinary small
    // form.
    if (!cased_before)
        return false;
    for (std::size_t i = index + 1; i < text.size(); ++i) {
        if (is_case_ignorable(text[i]))
            continue;
        return !is_cased(text[i]);
    }
    // Only case-ignorable characters, or nothing, followed up to the end of the text.
    return true;
}

} // namespace

std::string to_lower_unicode(std::string_view text) {
    const std::u32string code_points = utf8_to_utf32(text);
    std::string lower;
    // Only a first guess: U+0130 grows from two bytes to three.
    lower.reserve(text.size());
    for (std::size_t i = 0; i < code_points.size(); ++i) {
        const char32_t c = code_points[i];
        if (c == kCapitalIWithDot) {
            append_utf8(lower, U'i');
            append_utf8(lower, U'\u0307');
        } else if (c == kCapitalSigma) {
            // The test reads the original code points, not the lower-cased output.
            append_utf8(lower, sigma_is_final(code_points, i) ? kFinalSigma : kSmallSigma);
        } else {
            append_utf8(lower, simple_lower(c));
        }
    }
    return lower;
}

bool is_unicode_alphanumeric(char32_t code_point) {
    return in_ranges(unicode_tables::alphanumeric(), code_point);
}

bool is_unicode_white_space(char32_t c) {
    // U+200B, the zero-width space, lies just outside the 2000 to 200A range and does not count.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

namespace {

// The length in bytes of the UTF-8 sequence that starts with `lead`; 1 for stray bytes.
std::size_t sequence_length(unsigned char lead) {
    // Only the size of the byte is looked at, so 0xFF also gives 4; the decoding in white_space_at
    // then turns it down.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
    // Every white-space character is at most three bytes; decoding a candidate sequence at each
    // end is enough, and ill-formed bytes are never white space.
    auto white_space_at = [&](std::size_t start, std::size_t length) {
        // A sequence cut off by the end of the text is not white space.
        if (start + length > text.size())
            return false;
        const std::u32string decoded = utf8_to_utf32(text.substr(start, length));
        return decoded.size() == 1 && decoded[0] != kReplacementCharacter &&
               is_unicode_white_space(decoded[0]);
    };
    while (!text.empty()) {
        const std::size_t length = sequence_length(static_cast<unsigned char>(text.front()));
        if (!white_space_at(0, length))
            break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        // Steps back over continuation bytes to the lead byte, looking at four bytes at most. For
        // 61 E3 80 80 it stops at E3, giving length 3, and U+3000 is removed.
        while (start > 0 && text.size() - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const std::size_t length = text.size() - start;
        // The lead must account for exactly the bytes gathered. In 20 80 the space claims one byte
        // but two were gathered, so trimming stops at the stray 80.
        if (sequence_length(static_cast<unsigned char>(text[start])) != length ||
            !white_space_at(start, length))
            break;
        text.remove_suffix(length);
    }
    // The result is a view into the caller's bytes and is valid only as long as they are.
    return text;
}

} // namespace velmora
