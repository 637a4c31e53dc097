/*
 * Feeds bytes and an optional content type to decode_body_text and compares the UTF-8 it returns
 * byte for byte. The first test settles which encoding is chosen, the second sends each known
 * charset label through decode_as, and the third covers multi-byte sequences, whole and broken.
 * Malformed input is not an error here: it turns into U+FFFD, written EF BF BD in the tables, and
 * decoding goes on. The expected strings therefore also fix how many bytes each replacement
 * swallows.
 */
#include "core/text/text_decoding.h"

#include <cctype>
#include <gtest/gtest.h>
#include <vector>

namespace velmora {
namespace {

// One row of the encoding choice. The body is a std::string because UTF-16 text holds NUL bytes,
// which a plain C string would end at; such rows give their length explicitly.
struct Case {
    const char* what;
    std::string body;
    // Holds nullopt when the body comes without a content type, which leaves the mark and the
    // UTF-8 default to decide.
    std::optional<std::string> content_type;
    std::string text;
};

// Rows with two sources that disagree prove the order: a UTF-8 mark wins over charset=utf-16, and
// FF FE wins over windows-1252. The mark itself never reaches the text. A charset nobody knows
// falls back to UTF-8 instead of failing.
TEST(DecodeBodyText, ChoosesTheEncodingByMarkThenCharsetThenUtf8) {
    // In the UTF-16LE row FF FE is the mark, and 7B 00, E9 00, 7D 00 give {, é and }, with é
    // becoming C3 A9. In the lone surrogate row 00 D8 is D800, the first half of a pair, but 61 00
    // follows, so it becomes U+FFFD and the a is kept. The odd byte row ends in half a unit, which
    // also becomes U+FFFD. Literals are split before a or b because a hex escape would take those
    // letters as further digits.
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
        {"windows code page gaps below 0xA0 are C1 controls", "\x81\x90\x9D",
         "text/plain; charset=windows-1252", "\xC2\x81\xC2\x90\xC2\x9D"},
        {"other gaps hold no character", "\x98\xAA", "text/plain; charset=windows-1253",
         "\xC2\x98\xEF\xBF\xBD"},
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
        // The view borrows from the row's own string, which outlives the call. A missing content
        // type stays nullopt and is not turned into an empty one.
        const auto content_type =
            c.content_type ? std::optional<std::string_view>(*c.content_type) : std::nullopt;
        EXPECT_EQ(decode_body_text(c.body, content_type), c.text) << c.what;
    }
}

// Decodes the body as if it had arrived with this charset label. The label goes in unquoted and
// unchanged, so blanks the caller puts around it reach the parser. No body passed here begins with
// a byte order mark, which would override the label.
std::string decode_as(std::string_view label, std::string_view body) {
    // Kept in a named string because the view passed below must stay valid during the call.
    const std::string content_type = "application/json; charset=" + std::string(label);
    return decode_body_text(body, std::string_view(content_type));
}

// Every label browsers know, by encoding, with a body that only that encoding reads as `text`.
struct LabelledEncoding {
    // Labels in one row are synonyms and must give identical text. Some name another standard than
    // the one applied: iso-8859-1 and ascii share a row with windows-1252, so byte 80 is the euro
    // sign for them too.
    std::vector<std::string_view> labels;
    std::string body;
    std::string text;
};

TEST(DecodeBodyText, HonoursEveryLabelOfTheWebsEncodingTable) {
    using namespace std::string_literals;
    const LabelledEncoding table[] = {
        {{"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8",
          "x-unicode20utf8"},
         "a\xE6\x97\xA5\xFF",
         "a\xE6\x97\xA5\xEF\xBF\xBD"},
        {{"866", "cp866", "csibm866", "ibm866"}, "a\x80", "a\xD0\x90"},
        {{"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
          "iso_8859-2:1987", "l2", "latin2"},
         "a\xA2",
         "a\xCB\x98"},
        {{"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3",
          "iso_8859-3:1988", "l3", "latin3"},
         "a\xA1",
         "a\xC4\xA6"},
        {{"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
          "iso_8859-4:1988", "l4", "latin4"},
         "a\xA2",
         "a\xC4\xB8"},
        {{"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595",
          "iso_8859-5", "iso_8859-5:1988"},
         "a\xD0",
         "a\xD0\xB0"},
        {{"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114",
          "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
          "iso_8859-6", "iso_8859-6:1987"},
         "a\xC7",
         "a\xD8\xA7"},
        {{"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
          "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"},
         "a\xE1",
         "a\xCE\xB1"},
        {{"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
          "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual", "csiso88598i",
          "iso-8859-8-i", "logical"},
         "a\xE0",
         "a\xD7\x90"},
        {{"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"},
         "a\xA2",
         "a\xC4\x92"},
        {{"iso-8859-13", "iso8859-13", "iso885913"}, "a\xA1", "a\xE2\x80\x9D"},
        {{"iso-8859-14", "iso8859-14", "iso885914"}, "a\xA1", "a\xE1\xB8\x82"},
        {{"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"},
         "a\xA4",
         "a\xE2\x82\xAC"},
        {{"iso-8859-16"}, "a\xA5", "a\xE2\x80\x9E"},
        {{"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}, "a\xC1", "a\xD0\xB0"},
        {{"koi8-ru", "koi8-u"}, "a\xA4", "a\xD1\x94"},
        {{"csmacintosh", "mac", "macintosh", "x-mac-roman"}, "a\x80", "a\xC3\x84"},
        {{"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"},
         "a\xA1",
         "a\xE0\xB8\x81"},
        {{"cp1250", "windows-1250", "x-cp1250"}, "a\xA5", "a\xC4\x84"},
        {{"cp1251", "windows-1251", "x-cp1251"}, "a\xC0", "a\xD0\x90"},
        {{"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
          "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
          "us-ascii", "windows-1252", "x-cp1252"},
         "a\x80",
         "a\xE2\x82\xAC"},
        {{"cp1253", "windows-1253", "x-cp1253"}, "a\xC1", "a\xCE\x91"},
        {{"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599",
          "iso_8859-9", "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"},
         "a\xD0",
         "a\xC4\x9E"},
        {{"cp1255", "windows-1255", "x-cp1255"}, "a\xE0", "a\xD7\x90"},
        {{"cp1256", "windows-1256", "x-cp1256"}, "a\xC7", "a\xD8\xA7"},
        {{"cp1257", "windows-1257", "x-cp1257"}, "a\xC0", "a\xC4\x84"},
        {{"cp1258", "windows-1258", "x-cp1258"}, "a\xD0", "a\xC4\x90"},
        {{"x-mac-cyrillic", "x-mac-ukrainian"}, "a\x80", "a\xD0\x90"},
        // 日本, and the euro sign GBK reads from byte 0x80.
        {{"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
          "iso-ir-58", "x-gbk"},
         "a\xC8\xD5\xB1\xBE\x80",
         "a\xE6\x97\xA5\xE6\x9C\xAC\xE2\x82\xAC"},
        // 日, then U+0080 and U+10000 in four bytes each.
        {{"gb18030"},
         "a\xC8\xD5\x81\x30\x81\x30\x90\x30\x81\x30",
         "a\xE6\x97\xA5\xC2\x80\xF0\x90\x80\x80"},
        // 日本, then a letter with a combining macron that one Big5 pair stands for.
        {{"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"},
         "a\xA4\xE9\xA5\xBB\x88\x62",
         "a\xE6\x97\xA5\xE6\x9C\xAC\xC3\x8A\xCC\x84"},
        // 日本 and a half-width katakana.
        {{"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"},
         "a\xC6\xFC\xCB\xDC\x8E\xB1",
         "a\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB1"},
        {{"csiso2022jp", "iso-2022-jp"},
         "a\x1B$BF|K\\\x1B(Bb",
         "a\xE6\x97\xA5\xE6\x9C\xAC"
         "b"},
        {{"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j",
          "x-sjis"},
         "a\x93\xFA\x96{\xB1",
         "a\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB1"},
        // 한국, and a syllable only the Unified Hangul Code extension holds.
        {{"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
          "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"},
         "a\xC7\xD1\xB1\xB9\x81\x41",
         "a\xED\x95\x9C\xEA\xB5\xAD\xEA\xB0\x82"},
        // Encodings browsers refuse to read: the whole body is one replacement character.
        {{"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr",
          "replacement"},
         "{\"version\": \"1.0\"}",
         "\xEF\xBF\xBD"},
        {{"unicodefffe", "utf-16be"}, "\x65\xE5\x67\x2C", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {{"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"},
         "\xE5\x65\x2C\x67",
         "\xE6\x97\xA5\xE6\x9C\xAC"},
        {{"x-user-defined"}, "a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF"},
    };
    // The loops can only check labels that are in the table, so one deleted by accident would pass
    // unnoticed without this count. A deliberate change to the labels has to change the total
    // below as well.
    std::size_t labels = 0;
    for (const auto& entry : table) {
        for (const std::string_view label : entry.labels) {
            EXPECT_EQ(decode_as(label, entry.body), entry.text) << label;
            // Labels match in any letter case, with ASCII white space around them.
            std::string shouted(label);
            // The cast to unsigned char is needed because toupper is undefined for negative values
            // other than EOF; digits and punctuation come back unchanged.
            for (char& c : shouted)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // The form feed is ASCII white space but not HTTP white space, so trimming only HTTP
            // blanks would leave the label unmatched.
            EXPECT_EQ(decode_as(" \t" + shouted + "\f", entry.body), entry.text) << shouted;
            ++labels;
        }
    }
    EXPECT_EQ(labels, 228u) << "the table above lost or gained a label";

    // The replacement encoding gives nothing for nothing; a label no browser knows means UTF-8,
    // and so does a label with white space inside it.
    EXPECT_EQ(decode_as("iso-2022-kr", ""), "");
    // E6 97 A5 is 日 in UTF-8, and 93 is a continuation byte with nothing to continue, so it
    // becomes U+FFFD. That exact result shows the fallback was UTF-8 and not a Japanese encoding,
    // where 93 could start a character.
    for (const std::string_view unknown : {"shift_jis2", "x-sjis-2", "utf-7", "euc jp", "cp932"})
        EXPECT_EQ(decode_as(unknown, "a\xE6\x97\xA5\x93"), "a\xE6\x97\xA5\xEF\xBF\xBD") << unknown;
}

// After a broken sequence, an ASCII byte is never swallowed: it is read again as itself, so quotes
// and braces in a damaged body survive. A second byte that is not ASCII goes with its lead, as in
// EUC-JP 8E E0 z, which gives one U+FFFD and z.
TEST(DecodeBodyText, ReadsMultiByteSequencesAndRecoversFromBrokenOnesAsBrowsersDo) {
    const struct {
        const char* charset;
        std::string body;
        std::string text;
    } cases[] = {
        // A lead byte followed by ASCII: one U+FFFD, and the ASCII byte stands on its own.
        {"shift_jis", "\x81 x", "\xEF\xBF\xBD x"},
        {"shift_jis", "x\x93", "x\xEF\xBF\xBD"},
        {"shift_jis", "\xA0\x80", "\xEF\xBF\xBD\xC2\x80"},
        {"shift_jis", "\xF0\x40", "\xEE\x80\x80"}, // user-defined rows: Private Use Area
        {"euc-jp", "\xC6\x41",
         "\xEF\xBF\xBD"
         "A"},
        {"euc-jp", "\x8E\xE0z", "\xEF\xBF\xBDz"},
        {"iso-2022-jp", "\x1B(J\\~", "\xC2\xA5\xE2\x80\xBE"},
        {"iso-2022-jp", "\x1B(I1", "\xEF\xBD\xB1"},
        {"iso-2022-jp", "\x1B$BF", "\xEF\xBF\xBD"},
        {"iso-2022-jp", "\x1B(B\x1B(Ba",
         "\xEF\xBF\xBD"
         "a"},
        {"iso-2022-jp", "\x1Bx", "\xEF\xBF\xBDx"},
        {"iso-2022-jp", "\x1B$x", "\xEF\xBF\xBD$x"},
        {"iso-2022-jp", "a\x0E\x80", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"gb18030", "\x81\x30\x81 ",
         "\xEF\xBF\xBD"
         "0\xEF\xBF\xBD "},
        {"gb18030", "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"}, // U+10FFFF, the last one
        // Four-byte sequences below U+10000: U+E7C7 (moved by GB18030-2005), U+00A5, U+FFFF.
        {"gb18030", "\x81\x35\xF4\x37\x81\x30\x84\x36\x84\x31\xA4\x39",
         "\xEE\x9F\x87\xC2\xA5\xEF\xBF\xBF"},
        {"gb18030", "\xE3\x32\x9A\x36",
         "\xEF\xBF\xBD"
         "2\xEF\xBF\xBD"},
        {"gb18030", "\xFF\xA1\xA1", "\xEF\xBF\xBD\xE3\x80\x80"},
        // User-defined rows hold no character, although Windows maps them to private use.
        {"big5", "\x81\x40", "\xEF\xBF\xBD@"},
        {"euc-kr", "\xC9\xA1", "\xEF\xBF\xBD"},
        {"big5", "\xA4", "\xEF\xBF\xBD"},
        {"euc-kr", "\x81 \xFF", "\xEF\xBF\xBD \xEF\xBF\xBD"},
    };
    // The charset comes first in the message because a body may hold bytes that do not print.
    for (const auto& c : cases)
        EXPECT_EQ(decode_as(c.charset, c.body), c.text) << c.charset << " " << c.body;
}

} // namespace
} // namespace velmora
