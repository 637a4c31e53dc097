/*
 * Pins down how malformed UTF-8 is repaired, how UTF-8 and UTF-16 convert into each other, and
 * that file names survive a trip through a path. Text is spelled as byte escapes, so the expected
 * results do not depend on the source encoding.
 */
#include "core/text/utf.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Utf8Case {
    std::string input;
    std::string repaired;
};

TEST(Utf8, ReplacesEachMaximalIllFormedSubsequenceOnce) {
    // Some literals are split because a hex escape takes in all hex digits after it: without the
    // break, the b after \xFF would join the escape.
    const Utf8Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"}, // truncated at the end
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},                                                    // truncated before ASCII
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // encoded surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"}, // a real U+FFFD stays valid
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repair_utf8(c.input), c.repaired);
        // Valid text is exactly the text that repair leaves unchanged, so one table checks both
        // functions.
        EXPECT_EQ(is_valid_utf8(c.input), c.input == c.repaired);
    }
}

TEST(Utf16, RoundTripsAndReplacesLoneSurrogates) {
    EXPECT_EQ(utf8_to_utf16("a\xC3\xA9\xF0\x9F\x98\x80"), u"a\u00E9\U0001F600");
    EXPECT_EQ(utf16_to_utf8(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    // The closing 0 ends the string, since the array is passed without a length.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
    EXPECT_EQ(utf16_to_utf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(Utf8Paths, RoundTripNonAsciiNames) {
    const std::string name = "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC";
    EXPECT_EQ(path_to_utf8(path_from_utf8(name)), name);
    EXPECT_EQ(path_to_utf8(path_from_utf8(name).filename()), name);
}

} // namespace
} // namespace velmora
