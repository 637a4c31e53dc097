/*
 * Feeds response bodies to decode_body_text and compares the UTF-8 text that comes back. Each row
 * of one table pairs raw bytes and an optional content type with the expected text, and a single
 * loop runs them. The rows set the order of choice: a byte-order mark wins over a charset, a known
 * charset comes next, and UTF-8 is the fallback. Malformed input must still give text, with U+FFFD
 * where bytes could not be decoded.
 */
#include "src/net/text_decoding.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Case {
    const char* what;
    std::string body;
    std::optional<std::string> content_type;
    std::string text;
};

TEST(DecodeBodyText, ChoosesTheEncodingByMarkThenCharsetThenUtf8) {
    // Bodies with zero bytes pass their length, since a std::string made from a bare literal stops
    // at the first zero: `\xFF\xFE{\0\xE9\0}\0` needs its 8.
    const Case cases[] = {
        {"plain UTF-8", "caf\xC3\xA9", std::nullopt, "caf\xC3\xA9"},
        {"UTF-8 mark removed", "\xEF\xBB\xBF{}", "application/json; charset=utf-16", "{}"},
        {"UTF-16LE mark", std::string("\xFF\xFE{\0\xE9\0}\0", 8), std::nullopt, "{\xC3\xA9}"},
        {"UTF-16BE mark", std::string("\xFE\xFF\0{\0\xE9\0}", 8), std::nullopt, "{\xC3\xA9}"},
        {"mark beats charset", std::string("\xFF\xFE{\0}\0", 6), "text/plain; charset=windows-1252",
         "{}"},
        {"charset UTF-16BE", std::string("\0{\0}", 4), "application/json;charset=UTF-16BE", "{}"},
        {"charset utf-16 means little-endian", std::string("{\0}\0", 4),
         "application/json; charset=\"utf-16\"", "{}"},
        {"windows-1252", "caf\xE9 \x80", "application/json; charset=windows-1252",
         "caf\xC3\xA9 \xE2\x82\xAC"},
        {"latin1 means windows-1252", "\x80", "text/plain; CHARSET=Latin1", "\xE2\x82\xAC"},
        {"ISO-8859-5", "\xD0", "application/json; charset=iso-8859-5", "\xD0\xB0"},
        {"KOI8-R", "\xC1", "application/json; charset=koi8-r", "\xD0\xB0"},
        {"unknown charset means UTF-8", "caf\xC3\xA9", "application/json; charset=x-nonsense",
         "caf\xC3\xA9"},
        {"other parameters", "\xE9", "application/json; q=1; charset=windows-1252", "\xC3\xA9"},
        {"malformed UTF-8",
         "a\xFF"
         "b\xC3",
         std::nullopt,
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"lone surrogate in UTF-16",
         std::string("\xFF\xFE\x00\xD8"
                     "a\0",
                     6),
         std::nullopt,
         "\xEF\xBF\xBD"
         "a"},
        {"odd byte in UTF-16",
         std::string("\xFF\xFE"
                     "a\0b",
                     5),
         std::nullopt, "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        // The view borrows from the row, which outlives the call.
        const auto content_type =
            c.content_type ? std::optional<std::string_view>(*c.content_type) : std::nullopt;
        EXPECT_EQ(decode_body_text(c.body, content_type), c.text) << c.what;
    }
}

} // namespace
} // namespace velmora
