#include "core/text/unicode_text.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(UnicodeText, LowerCasesByUnicodeRules) {
    const struct {
        std::string_view text;
        std::string_view lower;
    } cases[] = {
        {"Tavelle ENGINE 1.4", "tavelle engine 1.4"},
        {"ÄÖÜ ÉÈ Ç Ÿ", "äöü éè ç ÿ"},
        {"ИГРА Ёж", "игра ёж"},
        {"ΟΔΟΣ", "οδος"},               // capital sigma ending a word takes the final form
        {"ΟΔΟΣ ΤΟΥ", "οδος του"},       // ... also before white space
        {"ΣΟΦΙΑ", "σοφια"},             // ... but not at the start of a word
        {"ΟΔΟΣ'Α", "οδοσ'α"},           // an apostrophe between letters does not end a word
        {"Σ", "σ"},                     // alone it has no cased letter before it
        {"İSTANBUL", "i\u0307stanbul"}, // the one mapping to two characters
        {"ＡＢＣ", "ａｂｃ"},           // full-width letters
        {"𐐀", "𐐨"},                     // outside the Basic Multilingual Plane (Deseret)
        {"already lower 123 _-", "already lower 123 _-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_lower_unicode(c.text), c.lower) << c.text;
}

TEST(UnicodeText, TellsLettersAndDigitsOfEveryScript) {
    for (const char32_t c : {U'a', U'Z', U'0', U'9', U'é', U'ß', U'Ж', U'λ', U'星', U'ا', U'٣',
                             U'²', U'½', U'Ⅻ', U'𐐀', U'ª'})
        EXPECT_TRUE(is_unicode_alphanumeric(c)) << static_cast<unsigned>(c);
    for (const char32_t c :
         {U' ', U'-', U'_', U'.', U'(', U'\u00A0', U'\u0307', U'™', U'€', U'\u3000', U'\0'})
        EXPECT_FALSE(is_unicode_alphanumeric(c)) << static_cast<unsigned>(c);
}

TEST(UnicodeText, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_unicode_white_space(" \t\r\n name \v\f"), "name");
    EXPECT_EQ(trim_unicode_white_space("\u00A0\u3000name\u2028\u0085\u202F"), "name");
    EXPECT_EQ(trim_unicode_white_space("in ner"), "in ner");
    EXPECT_EQ(trim_unicode_white_space(" \u3000 "), "");
    EXPECT_EQ(trim_unicode_white_space("\u200Bname\u200B"), "\u200Bname\u200B"); // not white space
    EXPECT_EQ(trim_unicode_white_space("name\xE3\x80"), "name\xE3\x80"); // cut-off sequence stays
    EXPECT_EQ(trim_unicode_white_space("ä"), "ä");
}

} // namespace
} // namespace velmora
