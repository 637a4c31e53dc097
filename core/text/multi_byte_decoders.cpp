/*
 * Decodes the multi-byte East Asian encodings to UTF-8. Each decoder walks the bytes once,
 * remembers the lead bytes seen so far, and turns a complete sequence into a position ("pointer")
 * in a code-point table. Shift_JIS, Big5 and EUC-KR share one loop and supply only their byte
 * rules, while EUC-JP, ISO-2022-JP and gb18030 need more state and have loops of their own. Input
 * that stands for nothing becomes U+FFFD instead of failing the call. After an error some bytes
 * are read again, by stepping `at` back, so that a broken sequence does not swallow the text after
 * it.
 */
#include "core/text/multi_byte_decoders.h"

#include "core/text/encoding_indexes.h"
#include "core/text/fixed_code_tables.h"
#include "core/text/utf.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace velmora {
namespace {

using encoding_indexes::Index;
using encoding_indexes::kNoCodePoint;

class DecodedText {
public:
    void add(char32_t code_point) { append_utf8(m_text, code_point); }
    void add_error() { append_utf8(m_text, kReplacementCharacter); }
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

unsigned byte_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

bool in_range(unsigned byte, unsigned low, unsigned high) {
    return byte >= low && byte <= high;
}

bool is_ascii(unsigned byte) {
    return byte < 0x80;
}

// A pointer past the end of the table reads as a position without a character, so callers have a
// single failure value to test.
char32_t look_up(const Index& index, std::size_t pointer) {
    return pointer < index.size() ? index[pointer] : kNoCodePoint;
}

// `first` is the byte that stands for U+FF61. Shift_JIS and EUC-JP pass 0xA1 and ISO-2022-JP
// passes 0x21, so 0xDF and 0x5F both give U+FF9F.
char32_t half_width_katakana(unsigned byte, unsigned first) {
    return static_cast<char32_t>(0xFF61 + byte - first);
}

// The loop the double-byte decoders share. `single` decodes a byte outside a pair and returns
// true when the byte leads one instead; `pair` adds what a lead and its trail stand for and
// returns false when they stand for nothing. A failed pair is one error, and an ASCII trail is
// then decoded again on its own; a lead at the end is an error.
template <typename Single, typename Pair>
std::string decode_lead_and_trail(std::string_view bytes, Single single, Pair pair) {
    DecodedText text;
    // Zero means that no lead is pending, which works because a lead byte is at least 0x81.
    unsigned lead = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const unsigned byte = byte_at(bytes, at);
        if (lead != 0) {
            // The lead is cleared before `pair` runs, so a byte that is read again is taken as a
            // single one.
            if (!pair(std::exchange(lead, 0), byte, text)) {
                text.add_error();
                // The loop's own increment cancels this step back. In Shift_JIS 0x81 0x20 gives
                // U+FFFD and then the space; a trail of 0x80 or above is consumed with its lead.
                if (is_ascii(byte))
                    --at;
            }
            continue;
        }
        if (single(byte, text))
            lead = byte;
    }
    if (lead != 0)
        text.add_error();
    return text.take();
}

// Bytes outside a pair in Big5 and EUC-KR: ASCII, or a lead in 0x81..0xFE.
bool ascii_or_lead(unsigned byte, DecodedText& text) {
    if (is_ascii(byte))
        text.add(byte);
    else if (in_range(byte, 0x81, 0xFE))
        return true;
    else
        text.add_error();
    return false;
}

// Adds nothing when the position is empty; the false result makes the shared loop write the error.
bool add_indexed(const Index& index, std::size_t pointer, DecodedText& text) {
    const char32_t code_point = look_up(index, pointer);
    if (code_point == kNoCodePoint)
        return false;
    text.add(code_point);
    return true;
}

} // namespace

std::string decode_shift_jis(std::string_view bytes) {
    auto single = [](unsigned byte, DecodedText& text) {
        if (is_ascii(byte) || byte == 0x80)
            text.add(byte);
        else if (in_range(byte, 0xA1, 0xDF))
            text.add(half_width_katakana(byte, 0xA1));
        else if (in_range(byte, 0x81, 0x9F) || in_range(byte, 0xE0, 0xFC))
            return true;
        else
            text.add_error();
        return false;
    };
    auto pair = [](unsigned lead, unsigned byte, DecodedText& text) {
        if (!in_range(byte, 0x40, 0x7E) && !in_range(byte, 0x80, 0xFC))
            return false;
        // Leads 0x81-0x9F and 0xE0-0xFC form one run of rows, and the trails skip 0x7F, hence the
        // two offsets for each. For example, 0x82 0xA0 gives 1 * 188 + 95 = 283.
        const std::size_t pointer =
            (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + byte - (byte < 0x7F ? 0x40 : 0x41);
        // The user-defined rows map to the Private Use Area.
        if (pointer >= 8836 && pointer <= 10715) {
            // Computed, not looked up: 0xF0 0x40 is pointer 8836 and gives U+E000, 0xF9 0xFC is
            // 10715 and gives U+E757.
            text.add(static_cast<char32_t>(0xE000 + pointer - 8836));
            return true;
        }
        return add_indexed(encoding_indexes::jis0208(), pointer, text);
    };
    return decode_lead_and_trail(bytes, single, pair);
}

std::string decode_euc_jp(std::string_view bytes) {
    DecodedText text;
    unsigned lead = 0;
    // Set once 0x8F and a valid second byte have been read, and kept until the third byte picks
    // the table.
    bool jis0212 = false;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const unsigned byte = byte_at(bytes, at);
        if (lead == 0x8E && in_range(byte, 0xA1, 0xDF)) {
            lead = 0;
            text.add(half_width_katakana(byte, 0xA1));
            continue;
        }
        // The second byte of a three-byte sequence replaces 0x8F as the lead, so the third byte
        // goes through the same pair code as a two-byte character.
        if (lead == 0x8F && in_range(byte, 0xA1, 0xFE)) {
            jis0212 = true;
            lead = byte;
            continue;
        }
        if (lead != 0) {
            const unsigned first = lead;
            lead = 0;
            char32_t code_point = kNoCodePoint;
            // A lead still equal to 0x8E or 0x8F here had an unfit second byte and fails this
            // test. For a normal pair, 0xA4 0xA2 gives 3 * 94 + 1 = 283, the same position that
            // Shift_JIS reaches with 0x82 0xA0.
            if (in_range(first, 0xA1, 0xFE) && in_range(byte, 0xA1, 0xFE))
                code_point =
                    look_up(jis0212 ? encoding_indexes::jis0212() : encoding_indexes::jis0208(),
                            (first - 0xA1) * 94 + byte - 0xA1);
            jis0212 = false;
            if (code_point != kNoCodePoint) {
                text.add(code_point);
                continue;
            }
            text.add_error();
            if (is_ascii(byte))
                --at;
            continue;
        }
        if (is_ascii(byte))
            text.add(byte);
        else if (byte == 0x8E || byte == 0x8F || in_range(byte, 0xA1, 0xFE))
            lead = byte;
        else
            text.add_error();
    }
    if (lead != 0)
        text.add_error();
    return text.take();
}

namespace {

// The first four states are the ones an escape can return to; trail_byte waits for the second half
// of a pair, escape_start follows 0x1B, and escape follows 0x1B with 0x24 or 0x28.
enum class Iso2022JpState { ascii, roman, katakana, lead_byte, trail_byte, escape_start, escape };

// The state an escape sequence switches to, if it is one of the four this encoding knows.
std::optional<Iso2022JpState> escape_target(unsigned lead, unsigned byte) {
    if (lead == 0x28 && byte == 0x42)
        return Iso2022JpState::ascii;
    if (lead == 0x28 && byte == 0x4A)
        return Iso2022JpState::roman;
    if (lead == 0x28 && byte == 0x49)
        return Iso2022JpState::katakana;
    if (lead == 0x24 && (byte == 0x40 || byte == 0x42))
        return Iso2022JpState::lead_byte;
    return std::nullopt;
}

} // namespace

std::string decode_iso_2022_jp(std::string_view bytes) {
    using State = Iso2022JpState;
    DecodedText text;
    State state = State::ascii;
    // The mode set by the last complete escape sequence. A failed escape falls back to it, because
    // `state` has by then moved on to the escape states.
    State output_state = State::ascii;
    unsigned lead = 0;
    // Set after an escape sequence; a second one straight after it is an error, so that no
    // character can hide between two switches.
    bool just_switched = false;
    // `at == bytes.size()` is the end of the input, which some states read again.
    for (std::size_t at = 0; at <= bytes.size(); ++at) {
        const bool end = at == bytes.size();
        const unsigned byte = end ? 0 : byte_at(bytes, at);
        switch (state) {
        case State::ascii:
        case State::roman:
        case State::katakana:
        case State::lead_byte:
            if (end)
                break;
            if (byte == 0x1B) {
                state = State::escape_start;
                break;
            }
            just_switched = false;
            if (state == State::lead_byte && in_range(byte, 0x21, 0x7E)) {
                lead = byte;
                state = State::trail_byte;
            } else if (state == State::katakana && in_range(byte, 0x21, 0x5F)) {
                text.add(half_width_katakana(byte, 0x21));
            } else if (state == State::roman && byte == 0x5C) {
                text.add(0xA5);
            } else if (state == State::roman && byte == 0x7E) {
                text.add(0x203E);
            } else if ((state == State::ascii || state == State::roman) && is_ascii(byte) &&
                       byte != 0x0E && byte != 0x0F) {
                text.add(byte);
            } else {
                text.add_error();
            }
            break;
        case State::trail_byte:
            if (end) {
                state = State::lead_byte;
                text.add_error();
                --at; // the end is read again in the lead-byte state
                break;
            }
            // An escape inside a pair costs the pending lead one error but is still obeyed, so the
            // switch it announces is not lost.
            if (byte == 0x1B) {
                state = State::escape_start;
                text.add_error();
                break;
            }
            state = State::lead_byte;
            // Unlike in the other decoders, a bad trail is not read again: lead and trail together
            // become one error.
            if (in_range(byte, 0x21, 0x7E)) {
                const char32_t code_point =
                    look_up(encoding_indexes::jis0208(), (lead - 0x21) * 94 + byte - 0x21);
                if (code_point != kNoCodePoint) {
                    text.add(code_point);
                    break;
                }
            }
            text.add_error();
            break;
        case State::escape_start:
            // Otherwise the 0x1B alone becomes the error. At the end of input the step back makes
            // the loop visit the end once more, now in the restored mode, where it stops.
            if (!end && (byte == 0x24 || byte == 0x28)) {
                lead = byte;
                state = State::escape;
                break;
            }
            --at; // this byte is read again in the state before the escape
            just_switched = false;
            state = output_state;
            text.add_error();
            break;
        case State::escape:
            if (const auto target = end ? std::nullopt : escape_target(lead, byte)) {
                state = output_state = *target;
                // The switch takes effect even when it is reported as an error: 0x1B 0x28 0x4A
                // 0x1B 0x28 0x42 gives one U+FFFD and leaves the ASCII mode on.
                if (just_switched)
                    text.add_error();
                just_switched = true;
            } else {
                // After 0x1B 0x28 0x58 in ASCII mode the output is U+FFFD, "(" and "X". If the
                // input ends after 0x28, that byte alone is read again.
                at -= 2; // the escape's second byte and this one are read again
                just_switched = false;
                state = output_state;
                text.add_error();
            }
            lead = 0;
            break;
        }
    }
    return text.take();
}

std::string decode_gb18030(std::string_view bytes) {
    DecodedText text;
    unsigned first = 0;
    unsigned second = 0;
    unsigned third = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const unsigned byte = byte_at(bytes, at);
        // The pending bytes are tested from the longest sequence down, because `first` stays set
        // while `second` and `third` are filled; testing `first` earlier would take a four-byte
        // sequence for a pair.
        if (third != 0) {
            char32_t code_point = kNoCodePoint;
            // The four bytes act as digits with 126, 10, 126 and 10 values. For example, 0x90 0x30
            // 0x81 0x30 gives (15 * 10 * 126) * 10 = 189000.
            if (in_range(byte, 0x30, 0x39))
                code_point = fixed_code_tables::gb18030_four_byte_code_point(
                    (((first - 0x81) * 10 + second - 0x30) * 126 + third - 0x81) * 10 + byte -
                    0x30);
            first = second = third = 0;
            if (code_point != kNoCodePoint) {
                text.add(code_point);
            } else {
                // Only the first byte is given up. The second is an ASCII digit and comes out as
                // text, and the third may lead a new sequence.
                text.add_error();
                at -= 3; // the second, third and this byte are read again
            }
            continue;
        }
        if (second != 0) {
            if (in_range(byte, 0x81, 0xFE)) {
                third = byte;
                continue;
            }
            first = second = 0;
            text.add_error();
            at -= 2; // the second and this byte are read again
            continue;
        }
        if (first != 0) {
            // Trails of two-byte characters start at 0x40, so a digit here can only mean a
            // four-byte sequence.
            if (in_range(byte, 0x30, 0x39)) {
                second = byte;
                continue;
            }
            const unsigned lead = first;
            first = 0;
            char32_t code_point = kNoCodePoint;
            if (in_range(byte, 0x40, 0x7E) || in_range(byte, 0x80, 0xFE))
                code_point = look_up(encoding_indexes::gb18030_two_byte(),
                                     (lead - 0x81) * 190 + byte - (byte < 0x7F ? 0x40 : 0x41));
            if (code_point != kNoCodePoint) {
                text.add(code_point);
                continue;
            }
            text.add_error();
            if (is_ascii(byte))
                --at;
            continue;
        }
        if (is_ascii(byte))
            text.add(byte);
        else if (byte == 0x80)
            text.add(0x20AC);
        else if (in_range(byte, 0x81, 0xFE))
            first = byte;
        else
            text.add_error();
    }
    // However many bytes are pending at the end, they make one error, and a digit among them is
    // not output.
    if (first != 0 || second != 0 || third != 0)
        text.add_error();
    return text.take();
}

std::string decode_big5(std::string_view bytes) {
    auto pair = [](unsigned lead, unsigned byte, DecodedText& text) {
        if (!in_range(byte, 0x40, 0x7E) && !in_range(byte, 0xA1, 0xFE))
            return false;
        // Trails jump from 0x7E to 0xA1, which become columns 62 and 63. For example, 0x88 0x62
        // gives 7 * 157 + 34 = 1133, the first of the special positions below.
        const std::size_t pointer = (lead - 0x81) * 157 + byte - (byte < 0x7F ? 0x40 : 0x62);
        // Four positions stand for a letter with a combining mark: two code points.
        const char32_t base = pointer == 1133 || pointer == 1135   ? 0x00CA
                              : pointer == 1164 || pointer == 1166 ? 0x00EA
                                                                   : 0;
        // Handled before the look-up because a table entry holds only one code point.
        if (base != 0) {
            text.add(base);
            text.add(pointer == 1133 || pointer == 1164 ? 0x0304 : 0x030C);
            return true;
        }
        return add_indexed(encoding_indexes::big5(), pointer, text);
    };
    return decode_lead_and_trail(bytes, ascii_or_lead, pair);
}

std::string decode_euc_kr(std::string_view bytes) {
    auto pair = [](unsigned lead, unsigned byte, DecodedText& text) {
        // The range test has to come first: without it 0x82 0x40 would give 190 - 1 = 189, the
        // last position of the row before.
        return in_range(byte, 0x41, 0xFE) &&
               add_indexed(encoding_indexes::euc_kr(), (lead - 0x81) * 190 + byte - 0x41, text);
    };
    return decode_lead_and_trail(bytes, ascii_or_lead, pair);
}

} // namespace velmora
