/*
 * Checks the trimming and lower-casing of ASCII text with exact byte strings, including bytes that
 * a locale-aware or Unicode routine could take for blanks or letters.
 */
#include "core/text/ascii.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Ascii, TrimsOnlyTheNamedBlanksAtEitherEnd) {
    // The set of blanks is an argument: the same form feed goes with kAsciiWhiteSpace and stays
    // with kHttpWhiteSpace. The last row gives its length because a plain literal would end at the
    // first NUL.
    const struct {
        std::string_view text;
        std::string_view blanks;
        std::string_view trimmed;
    } cases[] = {
        {" \t charset \r\n", kHttpWhiteSpace, "charset"},
        {"\fcharset\f", kAsciiWhiteSpace, "charset"},
        {"\fcharset\f", kHttpWhiteSpace, "\fcharset\f"}, // HTTP white space has no form feed
        {"a b\tc", kHttpWhiteSpace, "a b\tc"},           // blanks inside stay
        {"\xC2\xA0x\xC2\xA0", kAsciiWhiteSpace, "\xC2\xA0x\xC2\xA0"}, // no-break space is not ASCII
        {"\v x \v", kAsciiWhiteSpace, "\v x \v"}, // nor is the vertical tab here
        {" \t\r\n", kHttpWhiteSpace, ""},
        {"", kAsciiWhiteSpace, ""},
        {std::string_view("\0x\0", 3), kAsciiWhiteSpace, std::string_view("\0x\0", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trim_ascii(c.text, c.blanks), c.trimmed) << c.text;
}

TEST(Ascii, LowerCasesAToZAndLeavesEveryOtherByte) {
    EXPECT_EQ(ascii_lower("UTF-8; Charset=\"ISO-8859-1\""), "utf-8; charset=\"iso-8859-1\"");
    // Read as Latin-1, C3 and C4 are capitals; lowering them to E3 and E4 would destroy the UTF-8
    // letters.
    EXPECT_EQ(ascii_lower("@[`{ \xC3\x84 \xC3\xA4 \xC4\xB0"), "@[`{ \xC3\x84 \xC3\xA4 \xC4\xB0")
        << "the neighbours of A-Z and UTF-8 (Ä, İ) are not letters to lower-case";
    EXPECT_EQ(ascii_lower(std::string_view("A\0Z", 3)), std::string("a\0z", 3));
}

} // namespace
} // namespace velmora
