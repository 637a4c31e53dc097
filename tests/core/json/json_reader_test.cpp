/*
 * Fixes what the JSON reader accepts and the exact wording and position of its errors. Records go
 * through read_sample, which fills a small struct by field index, and bare values go through
 * skip_error, which keeps only the outcome. The number tests reuse read_sample and take their
 * answer out of the error text, because a type error quotes the value the reader arrived at.
 * Nesting is tested both for values that are read and for those that are passed over.
 */
#include "core/json/reader.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace velmora::json {
namespace {

// A record like the ones the launcher reads: two required fields, two optional ones.
struct Sample {
    std::string name;
    std::uint64_t size = 0;
    std::optional<std::string> note;
    std::vector<std::string> tags;
};

// The order is part of the contract: a field's position is the index read_sample switches on, and
// also its place when the record is written as an array. The flag says whether the field is
// required.
constexpr std::array kSampleFields{Field{"name", true}, Field{"size", true}, Field{"note", false},
                                   Field{"tags", false}};
constexpr RecordShape kSampleShape{"Sample", kSampleFields};

std::expected<Sample, std::string> read_sample(std::string_view text, std::size_t depth = 127) {
    Sample sample;
    // The callback does not test for errors itself. A problem shows up in `read` once
    // read_document returns, and the partly filled sample is then dropped.
    auto read = read_document(text, depth, [&](Reader& reader) {
        reader.read_record(kSampleShape, [&](std::size_t field) {
            switch (field) {
            case 0:
                sample.name = reader.read_string();
                break;
            case 1:
                sample.size = reader.read_u64();
                break;
            case 2:
                sample.note = reader.read_optional_string();
                break;
            default:
                sample.tags = reader.read_string_list();
                break;
            }
        });
    });
    if (!read)
        return std::unexpected(read.error().text());
    return sample;
}

// Any JSON value, read and thrown away: the lexical rules on their own.
std::string skip_error(std::string_view text) {
    auto read = read_document(text, 127, [](Reader& reader) { reader.skip_value(); });
    return read ? "ok" : read.error().text();
}

TEST(JsonReader, ReadsARecordWrittenAsAnObjectOrAsAnArray) {
    // The fields come in another order than the shape lists them, and the unknown `extra` is
    // passed over with all it contains.
    const auto object =
        read_sample(R"({"size": 7, "extra": [1, {"x": null}], "name": "a\u00e9\ud83d\ude00"})");
    ASSERT_TRUE(object) << object.error();
    EXPECT_EQ(object->name, "a\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(object->size, 7u);
    EXPECT_FALSE(object->note);

    // The number is 2^64 - 1, the largest u64. A detour through a double would round it, so this
    // also shows that integers are read exactly.
    const auto array = read_sample(R"(["b", 18446744073709551615, null, ["x", "y"]])");
    ASSERT_TRUE(array) << array.error();
    EXPECT_EQ(array->name, "b");
    EXPECT_EQ(array->size, 18446744073709551615u);
    EXPECT_EQ(array->tags, (std::vector<std::string>{"x", "y"}));

    // An array may stop early when only optional fields are left, and white space around the
    // document is allowed.
    const auto short_array = read_sample(" [\"c\", 0] \n\t\r");
    ASSERT_TRUE(short_array) << short_array.error();
    EXPECT_TRUE(short_array->tags.empty());
}

// Positions show when a problem is noticed. The second `name` is reported at column 20, the
// closing quote of the repeated key, before its value is read. A missing field is known only when
// the members run out, at column 10, just before the brace. `-0` and 2^64 fit no u64 and are
// described as floating point, and `["a"]` fails because the second field is required.
TEST(JsonReader, DescribesRecordProblemsWhereReadingStopped) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"size": 1})", "missing field `name` at line 1 column 10"},
        {R"({"name": "a", "name": "b", "size": 1})", "duplicate field `name` at line 1 column 20"},
        {R"({"name": 5, "size": 1})",
         "invalid type: integer `5`, expected a string at line 1 column 10"},
        {R"({"name": "a", "size": -1})",
         "invalid value: integer `-1`, expected u64 at line 1 column 24"},
        {R"({"name": "a", "size": 1.5})",
         "invalid type: floating point `1.5`, expected u64 at line 1 column 25"},
        {R"({"name": "a", "size": 1e3})",
         "invalid type: floating point `1000.0`, expected u64 at line 1 column 25"},
        {R"({"name": "a", "size": -0})",
         "invalid type: floating point `-0.0`, expected u64 at line 1 column 24"},
        {R"({"name": "a", "size": 18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 42"},
        {R"({"name": "a", "size": "1"})",
         "invalid type: string \"1\", expected u64 at line 1 column 25"},
        {R"({"name": "a", "size": 1, "tags": null})",
         "invalid type: null, expected a sequence at line 1 column 37"},
        {R"({"name": "a", "size": 1, "tags": {}})",
         "invalid type: map, expected a sequence at line 1 column 33"},
        {R"({"name": true, "size": 1})",
         "invalid type: boolean `true`, expected a string at line 1 column 13"},
        {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
        {R"(["a"])", "invalid length 1, expected struct Sample with 4 elements at line 1 column 4"},
        {R"(["a", 1, null, [], 5])", "trailing characters at line 1 column 20"},
        {R"({"name": "a", "size": 1} {})", "trailing characters at line 1 column 26"},
        {"{\"name\": \"a\",\n \"size\": 1,\n}", "trailing comma at line 3 column 1"},
    };
    for (const auto& c : cases) {
        const auto sample = read_sample(c.text);
        // The test must stop here on an unexpected success, since asking a successful result for
        // its error is undefined.
        ASSERT_FALSE(sample) << c.text;
        EXPECT_EQ(sample.error(), c.error) << c.text;
    }
}

TEST(JsonReader, DescribesMalformedText) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[1, 2", "EOF while parsing a list at line 1 column 5"},
        {"{\"a\": 1", "EOF while parsing an object at line 1 column 7"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 9"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"[x]", "expected value at line 1 column 2"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"\"a\tb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"{1: 2}", "key must be a string at line 1 column 2"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800\\ud800\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"\n\n  ]", "expected value at line 3 column 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skip_error(c.text), c.error) << c.text;
    // A number too small for a double is accepted, although 1e400 above is an error.
    EXPECT_EQ(skip_error("1e-400"), "ok");
    // A complete surrogate pair, the lowest signed 64-bit integer and a signed exponent are all
    // well formed.
    EXPECT_EQ(skip_error("[\"\\ud83d\\ude00\", -9223372036854775808, 0.5e+3, true, false]"), "ok");
}

// What a number reads as, seen through a u64 field: "floating point `{value}`" when it is a
// finite double, or the reader's description of the problem.
std::string number_as_u64_field(const std::string& number) {
    auto sample = read_sample(R"({"name": "a", "size": )" + number + "}");
    // An integer that fits comes back as its own digits, which keeps it distinct from the floating
    // point answers.
    if (sample)
        return std::to_string(sample->size);
    const std::string& text = sample.error();
    const auto found = text.find("floating point `");
    // The searched prefix is 16 characters long, so looking from `found + 16` skips the opening
    // backtick and finds the closing one. The added 1 keeps that backtick in the result: "floating
    // point `1.5`, expected u64 ..." becomes "floating point `1.5`".
    if (found != std::string::npos)
        return text.substr(found, text.find('`', found + 16) + 1 - found);
    // Other problems keep their wording but lose the position, which would differ with the length
    // of each number.
    return text.substr(0, text.find(" at line "));
}

// Digits and exponent have to be weighed together. A 1 with 400 zeros and e-400 is exactly 1,
// while the same digits with .5e-91 come to about 10^309, above the largest double of about 1.8 *
// 10^308. The 26-digit exponents fit no 64-bit integer, yet must still give out of range, or zero
// when the digits are zero or the exponent is negative.
TEST(JsonReader, JudgesTheRangeOfANumberByItsValue) {
    const std::string zeros400(400, '0');
    const std::string zeros500(500, '0');
    const struct {
        std::string number;
        std::string reads_as;
    } cases[] = {
        // Too large, however it is spelt.
        {"1e400", "number out of range"},
        {"-1e400", "number out of range"},
        {"1" + zeros400, "number out of range"},
        {"1" + zeros400 + "e-1", "number out of range"},
        {"1" + zeros400 + ".5e-91", "number out of range"},
        {"0.0001e313", "number out of range"},
        {"1.8e308", "number out of range"},
        {"1e99999999999999999999999999", "number out of range"},
        // Too small reads as zero, however it is spelt.
        {"1e-400", "floating point `0.0`"},
        {"-1e-400", "floating point `-0.0`"},
        {"0." + zeros500 + "1", "floating point `0.0`"},
        {"0." + zeros500 + "1e100", "floating point `0.0`"},
        {"1e-99999999999999999999999999", "floating point `0.0`"},
        {"0.0001e-400", "floating point `0.0`"},
        // In range, also when the digits alone or the exponent alone would not be.
        {"1" + zeros400 + "e-400", "floating point `1.0`"},
        {"0." + zeros400 + "1e401", "floating point `1.0`"},
        {"1.7976931348623157e308", "floating point `1.7976931348623157e308`"},
        {"0e99999999999999999999999999", "floating point `0.0`"},
        {"2.5e-3", "floating point `0.0025`"},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "floating point `1.8446744073709552e19`"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(number_as_u64_field(c.number), c.reads_as) << c.number.substr(0, 40);
}

TEST(JsonReader, LimitsNestingIncludingIgnoredValues) {
    // Gives `levels` arrays one inside the other, so the bracket at column n opens level n.
    const auto nested = [](int levels) {
        return std::string(static_cast<std::size_t>(levels), '[') +
               std::string(static_cast<std::size_t>(levels), ']');
    };
    EXPECT_EQ(skip_error(nested(127)), "ok");
    // The 128th opening bracket is the one refused, hence column 128.
    EXPECT_EQ(skip_error(nested(128)), "recursion limit exceeded at line 1 column 128");
    // The record itself is the first level.
    const std::string ignored = R"({"name": "a", "size": 1, "deep": )" + nested(126) + "}";
    // 126 arrays inside the record make 127 levels, just within the limit, although `deep` is an
    // unknown field whose value is thrown away.
    EXPECT_TRUE(read_sample(ignored));
    const std::string too_deep = R"({"name": "a", "size": 1, "deep": )" + nested(127) + "}";
    // The text before the brackets is 33 characters long, so the 127th bracket stands at column
    // 160. With the record counted it opens level 128.
    EXPECT_EQ(read_sample(too_deep).error(), "recursion limit exceeded at line 1 column 160");
    // A long flat text is no problem at all.
    std::string flat = "[";
    // Each inner array closes before the next one opens, so the depth never passes 2. A reader
    // that counted containers without giving the level back on closing would fail here.
    for (int i = 0; i < 100000; ++i)
        flat += "[],";
    flat += "0]";
    EXPECT_EQ(skip_error(flat), "ok");
}

} // namespace
} // namespace velmora::json
