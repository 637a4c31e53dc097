/*
 * Turns JSON text into typed values by recursive descent, with one cursor, m_index, that only
 * moves forward. A typed read peeks at the first byte of the value, then consumes the value or
 * throws ReadFailure, which read_document turns into a returned error. Containers follow a fixed
 * order: enter_container, then next_element or next_key until it returns false, then end_list or
 * end_object, then leave_container. Records and maps hand each value to a callback, which must
 * read exactly one value through the same Reader before the loop goes on.
 */
#include "core/json/reader.h"

#include "core/json/found.h"
#include "core/text/ascii.h"
#include "core/text/utf.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace velmora::json {

namespace {

// Every description of malformed text, in one place.
namespace says {
// The list and object texts are for input that ends where a separator or closing bracket could
// stand; input that ends right after a comma is reported as kEofValue.
constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kExpectedColon = "expected `:`";
constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr const char* kExpectedIdent = "expected ident";
constexpr const char* kExpectedValue = "expected value";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kNumberOutOfRange = "number out of range";
constexpr const char* kInvalidCodePoint = "invalid unicode code point";
constexpr const char* kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr const char* kKeyMustBeString = "key must be a string";
constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr const char* kTrailingComma = "trailing comma";
constexpr const char* kTrailingCharacters = "trailing characters";
constexpr const char* kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
constexpr const char* kRecursionLimit = "recursion limit exceeded";
} // namespace says

// The power of ten of the first non-zero digit of a well-formed JSON number without its sign:
// 1 for "12.5", -3 for "0.00125", 2 for "1000e-1". The exponent saturates, so any number of
// exponent digits is safe. A number without a non-zero digit counts as very small.
std::int64_t leading_digit_power(std::string_view number) {
    // Large enough to outweigh the digit count of any real text, yet small enough that exponent *
    // 10 + 9 stays far below the 64-bit limit.
    constexpr std::int64_t kSaturated = std::int64_t{1} << 48;
    const std::size_t exponent_at = number.find_first_of("eE");
    std::int64_t exponent = 0;
    if (exponent_at != std::string_view::npos) {
        std::string_view digits = number.substr(exponent_at + 1);
        const bool negative = digits.starts_with('-');
        if (digits.starts_with('-') || digits.starts_with('+'))
            digits.remove_prefix(1);
        for (const char digit : digits)
            exponent = std::min(exponent * 10 + (digit - '0'), kSaturated);
        if (negative)
            exponent = -exponent;
    }
    // Without an exponent, exponent_at is npos and substr keeps the whole number; the same holds
    // for `integer` when there is no point.
    const std::string_view mantissa = number.substr(0, exponent_at);
    const std::size_t point = mantissa.find('.');
    const std::string_view integer = mantissa.substr(0, point);
    // JSON allows no leading zeros, so an integer part other than "0" starts with a non-zero
    // digit. For "1000e-1" that gives 4 - 1 - 1 = 2.
    if (integer != "0")
        return static_cast<std::int64_t>(integer.size()) - 1 + exponent;
    if (point == std::string_view::npos)
        return -kSaturated;
    // In "0.00125" the point is at 1 and the first non-zero digit at 4, so the power is 0 - (4 -
    // 1) = -3.
    const std::size_t first_non_zero = mantissa.find_first_not_of('0', point + 1);
    if (first_non_zero == std::string_view::npos)
        return -kSaturated;
    return exponent - static_cast<std::int64_t>(first_non_zero - point);
}

// Carries a failure from deep inside a read back to read_document; it never leaves this module.
struct ReadFailure {
    ReadError error;
};

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0 when it is ill-formed.
std::size_t utf8_sequence_length(std::string_view bytes) {
    // `bytes` must not be empty. An ASCII lead yields 0 as well, so read_string_body handles bytes
    // below 0x80 before it calls this.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    // Leads 0x80 to 0xC1 are continuation bytes or overlong forms, and those above 0xF4 lie beyond
    // U+10FFFF; both leave the length at 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || bytes.size() < length)
        return 0;
    // Only this one sequence is checked, so a bad byte further on is reported at its own position.
    return is_valid_utf8(bytes.substr(0, length)) ? length : 0;
}

} // namespace

std::string ReadError::text() const {
    return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The result of read_number. `kind` says which of the three values holds the number; the other two
// stay zero. Zero is never a negative_integer: "-0" is kept as floating.
struct Reader::Number {
    enum class Kind { unsigned_integer, negative_integer, floating } kind;
    std::uint64_t unsigned_value = 0;
    std::int64_t negative_value = 0;
    double floating_value = 0;

    std::string found() const {
        switch (kind) {
        case Kind::unsigned_integer:
            return found_integer(unsigned_value);
        case Kind::negative_integer:
            return found_integer(negative_value);
        case Kind::floating:
            break;
        }
        return found_float(floating_value);
    }
};

Reader::Reader(std::string_view text, std::size_t max_depth)
    : m_text(text), m_max_depth(max_depth) {}

// --- failures

void Reader::fail_at(std::size_t index, std::string description) const {
    const std::string_view before = m_text.substr(0, index);
    const auto last_break = before.rfind('\n');
    const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
    ReadError error{std::move(description), 1, index - line_start};
    // The counted range ends just after the last line break, so that break is included and the
    // line number is one more than the number of breaks.
    error.line += static_cast<std::size_t>(
        std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
    throw ReadFailure{std::move(error)};
}

// For problems with bytes already consumed: m_index is just past the offending byte, so callers
// advance before they fail.
void Reader::fail_here(std::string description) const {
    fail_at(m_index, std::move(description));
}

// For problems with the character about to be read: the position includes that character.
void Reader::fail_at_peek(std::string description) const {
    // At the end of the text there is no next character, so the position is held at the text's
    // length.
    fail_at(std::min(m_text.size(), m_index + 1), std::move(description));
}

// Reads the value that is there (scalars only: a container is named without reading it) and
// fails with what was found instead of `expected`.
void Reader::fail_invalid_type(std::string_view expected) {
    // The scalar is read in full first, so malformed text such as "nul" is reported as malformed
    // and not as a wrong type. The cursor then stands after the value, which sets the column.
    std::string found;
    switch (peek_value_start()) {
    case 'n':
        ++m_index;
        read_literal("ull");
        found = "null";
        break;
    case 't':
        ++m_index;
        read_literal("rue");
        found = "boolean `true`";
        break;
    case 'f':
        ++m_index;
        read_literal("alse");
        found = "boolean `false`";
        break;
    case '"':
        ++m_index;
        found = found_string(read_string_body());
        break;
    case '[':
        found = "sequence";
        break;
    case '{':
        found = "map";
        break;
    default: {
        // peek_value_start has already ruled out the end of the text, so this index is valid.
        const char c = m_text[m_index];
        if (c != '-' && !is_ascii_digit(c))
            fail_at_peek(says::kExpectedValue);
        found = read_number().found();
    }
    }
    fail_here("invalid type: " + found + ", expected " + std::string(expected));
}

// --- white space, containers

std::optional<char> Reader::peek_after_space() {
    // Consumes white space but never the byte it returns, so repeated calls give the same answer.
    // An empty result means the end of the text, which callers describe according to what they
    // were reading.
    while (m_index < m_text.size() && is_space(m_text[m_index]))
        ++m_index;
    if (m_index == m_text.size())
        return std::nullopt;
    return m_text[m_index];
}

char Reader::peek_value_start() {
    const auto c = peek_after_space();
    if (!c)
        fail_at_peek(says::kEofValue);
    return *c;
}

// Depth is counted before the bracket is consumed, so the limit is reported at the bracket.
void Reader::enter_container() {
    // With a limit of 2, the third bracket of "[[[" raises the depth to 3 and fails. A limit of 0
    // refuses every container. The count isn't lowered on failure, because a failure ends the
    // whole read.
    if (++m_depth > m_max_depth)
        fail_at_peek(says::kRecursionLimit);
    ++m_index;
}

// Returns true with the cursor at the start of an item, its comma consumed, and false with the
// cursor still on "]" for end_list to take. `first` must start as true for each list and be passed
// back unchanged.
bool Reader::next_element(bool& first) {
    auto c = peek_after_space();
    if (!c)
        fail_at_peek(says::kEofList);
    // Tested before the comma, so both "[]" and the end after a complete item are accepted.
    if (*c == ']')
        return false;
    if (!first) {
        if (*c != ',')
            fail_at_peek(says::kExpectedListCommaOrEnd);
        ++m_index;
        c = peek_after_space();
    }
    first = false;
    // On the first item `c` was already checked, so this can only fail after a comma.
    if (!c)
        fail_at_peek(says::kEofValue);
    // Likewise reached only after a comma, as in "[1,]". A leading comma as in "[,1]" passes here
    // and fails when the item itself is read.
    if (*c == ']')
        fail_at_peek(says::kTrailingComma);
    return true;
}

// After next_element returned false this just takes the bracket. read_record_array can also come
// here with every field filled and values still left, which the rest of the method describes.
void Reader::end_list() {
    const auto c = peek_after_space();
    if (!c)
        fail_at_peek(says::kEofList);
    if (*c == ']') {
        ++m_index;
        return;
    }
    if (*c != ',')
        fail_at_peek(says::kExpectedListCommaOrEnd);
    // A record written as an array holds more values than it has fields.
    ++m_index;
    // For a record of one field, "[1,]" is a trailing comma and "[1,2]" trailing characters. At
    // the end of the text `after` is empty, which does not equal "]", so that too counts as
    // trailing characters.
    const auto after = peek_after_space();
    fail_at_peek(after == ']' ? says::kTrailingComma : says::kTrailingCharacters);
}

// The object counterpart of next_element. On true, `key` holds the decoded name and the cursor is
// after its closing quote, so the caller must call read_colon before the value. On false, `key` is
// unchanged and "}" is left for end_object.
bool Reader::next_key(bool& first, std::string& key) {
    auto c = peek_after_space();
    if (!c)
        fail_at_peek(says::kEofObject);
    if (*c == '}')
        return false;
    if (!first) {
        if (*c != ',')
            fail_at_peek(says::kExpectedObjectCommaOrEnd);
        ++m_index;
        c = peek_after_space();
    }
    first = false;
    if (!c)
        fail_at_peek(says::kEofValue);
    if (*c == '}')
        fail_at_peek(says::kTrailingComma);
    // A leading comma as in "{,}" ends up here too, since on the first member no comma is
    // expected.
    if (*c != '"')
        fail_at_peek(says::kKeyMustBeString);
    ++m_index;
    key = read_string_body();
    return true;
}

void Reader::read_colon() {
    const auto c = peek_after_space();
    if (!c)
        fail_at_peek(says::kEofObject);
    if (*c != ':')
        fail_at_peek(says::kExpectedColon);
    ++m_index;
}

// Takes the closing brace that next_key left in place.
void Reader::end_object() {
    const auto c = peek_after_space();
    if (!c)
        fail_at_peek(says::kEofObject);
    if (*c == '}') {
        ++m_index;
        return;
    }
    fail_at_peek(*c == ',' ? says::kTrailingComma : says::kTrailingCharacters);
}

// --- scalars

void Reader::read_literal(std::string_view rest) {
    // The caller has already consumed the first letter. What follows the word isn't looked at:
    // "truex" reads as true and leaves "x" for the next read to refuse.
    for (const char expected : rest) {
        if (m_index == m_text.size())
            fail_here(says::kEofValue);
        if (m_text[m_index++] != expected)
            fail_here(says::kExpectedIdent);
    }
}

// Starts just after the opening quote and stops just after the closing one. The result is decoded
// UTF-8, so its length can differ from that of the source text.
std::string Reader::read_string_body() {
    std::string out;
    for (;;) {
        if (m_index == m_text.size())
            fail_here(says::kEofString);
        const char c = m_text[m_index];
        // char may be signed, and then bytes from 0x80 up would be negative and pass for control
        // characters in the test against 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            ++m_index;
            return out;
        }
        if (c == '\\') {
            ++m_index;
            read_escape(out);
        } else if (byte < 0x20) {
            ++m_index;
            fail_here(says::kControlCharacter);
        } else if (byte < 0x80) {
            out += c;
            ++m_index;
        } else {
            // Takes a multi-byte character as a whole, so its continuation bytes are never
            // examined as separate characters.
            const std::size_t length = utf8_sequence_length(m_text.substr(m_index));
            if (length == 0) {
                ++m_index;
                fail_here(says::kInvalidCodePoint);
            }
            out.append(m_text.substr(m_index, length));
            m_index += length;
        }
    }
}

std::uint16_t Reader::read_hex4() {
    if (m_text.size() - m_index < 4) {
        m_index = m_text.size();
        fail_here(says::kEofString);
    }
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = ascii_hex_value(m_text[m_index++]);
        if (digit < 0)
            fail_here(says::kInvalidEscape);
        // "00e9" builds 0, 0, 14 and then 14 * 16 + 9 = 233. Four digits reach at most 0xFFFF, so
        // the cast below loses nothing.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(value);
}

// Called with the cursor just after the backslash; consumes the whole escape, including the second
// half of a surrogate pair, and appends the character it stands for.
void Reader::read_escape(std::string& out) {
    if (m_index == m_text.size())
        fail_here(says::kEofString);
    switch (m_text[m_index++]) {
    case '"':
        out += '"';
        return;
    case '\\':
        out += '\\';
        return;
    case '/':
        out += '/';
        return;
    case 'b':
        out += '\b';
        return;
    case 'f':
        out += '\f';
        return;
    case 'n':
        out += '\n';
        return;
    case 'r':
        out += '\r';
        return;
    case 't':
        out += '\t';
        return;
    case 'u':
        break;
    default:
        fail_here(says::kInvalidEscape);
    }
    const std::uint16_t first = read_hex4();
    // A trailing surrogate can't come first.
    if (first >= 0xDC00 && first <= 0xDFFF)
        fail_here(says::kLoneSurrogate);
    if (first < 0xD800 || first > 0xDBFF) {
        append_utf8(out, first);
        return;
    }
    // A leading surrogate must be followed at once by an escaped trailing one.
    for (const char expected : {'\\', 'u'}) {
        if (m_index == m_text.size())
            fail_here(says::kEofString);
        if (m_text[m_index++] != expected)
            fail_here(says::kUnexpectedEndOfHexEscape);
    }
    const std::uint16_t second = read_hex4();
    if (second < 0xDC00 || second > 0xDFFF)
        fail_here(says::kLoneSurrogate);
    // Each half carries 10 bits. For D83D and DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    append_utf8(out, 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) +
                         (static_cast<char32_t>(second) - 0xDC00));
}

// Reads a number by the JSON grammar. Integers that do not fit 64 bits, and anything with a
// fraction or an exponent, become floating point.
Reader::Number Reader::read_number() {
    // The caller has seen "-" or a digit, so the first byte exists. The grammar is checked and the
    // integer part summed in one pass; `start` is kept so that floating values can be converted
    // from the original text.
    const std::size_t start = m_index;
    const bool negative = m_text[m_index] == '-';
    if (negative)
        ++m_index;
    if (m_index == m_text.size())
        fail_here(says::kEofValue);
    const char lead = m_text[m_index++];
    std::uint64_t significand = 0;
    bool fits = true;
    if (lead == '0') {
        // A zero may only stand alone before a point or an exponent, so "012" is refused at the 1.
        if (m_index < m_text.size() && is_ascii_digit(m_text[m_index]))
            fail_at_peek(says::kInvalidNumber);
    } else if (is_ascii_digit(lead)) {
        significand = static_cast<std::uint64_t>(lead - '0');
        while (m_index < m_text.size() && is_ascii_digit(m_text[m_index])) {
            const auto digit = static_cast<std::uint64_t>(m_text[m_index++] - '0');
            // Tests for overflow before it happens. With 1844674407370955161 so far, a digit 5
            // gives exactly the 64-bit maximum and fits, while a 6 does not.
            if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                fits = false;
            else if (fits)
                significand = significand * 10 + digit;
        }
    } else {
        fail_here(says::kInvalidNumber);
    }
    bool floating = !fits;
    if (m_index < m_text.size() && m_text[m_index] == '.') {
        ++m_index;
        if (m_index == m_text.size())
            fail_at_peek(says::kEofValue);
        if (!is_ascii_digit(m_text[m_index]))
            fail_at_peek(says::kInvalidNumber);
        while (m_index < m_text.size() && is_ascii_digit(m_text[m_index]))
            ++m_index;
        floating = true;
    }
    if (m_index < m_text.size() && (m_text[m_index] == 'e' || m_text[m_index] == 'E')) {
        ++m_index;
        if (m_index < m_text.size() && (m_text[m_index] == '+' || m_text[m_index] == '-'))
            ++m_index;
        if (m_index == m_text.size())
            fail_here(says::kEofValue);
        // At least one digit must follow the exponent sign. The byte is consumed before the test
        // so that the reported column includes it.
        if (!is_ascii_digit(m_text[m_index++]))
            fail_here(says::kInvalidNumber);
        while (m_index < m_text.size() && is_ascii_digit(m_text[m_index]))
            ++m_index;
        floating = true;
    }

    Number number{};
    if (!floating && !negative) {
        number.kind = Number::Kind::unsigned_integer;
        number.unsigned_value = significand;
        return number;
    }
    // The magnitude of the lowest 64-bit signed integer, one more than that of the highest.
    constexpr std::uint64_t kLowestMagnitude = std::uint64_t{1} << 63;
    // Zero is left out because an integer can't hold the sign of "-0". Magnitudes beyond the
    // limit, such as -9223372036854775809, also go on to floating point.
    if (!floating && significand != 0 && significand <= kLowestMagnitude) {
        number.kind = Number::Kind::negative_integer;
        // This magnitude has no positive signed counterpart, so it can't be cast and then negated
        // like the others.
        number.negative_value = significand == kLowestMagnitude
                                    ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(significand);
        return number;
    }
    number.kind = Number::Kind::floating;
    // The sign is left out because leading_digit_power expects none; it is put back at the end.
    const char* first = m_text.data() + start + (negative ? 1 : 0);
    const char* last = m_text.data() + m_index;
    double magnitude = 0;
    const auto parsed = std::from_chars(first, last, magnitude);
    // from_chars reports values that are too large and too small with the same code, so the size
    // is judged from the text: 1e400 has power 400 and fails, 1e-400 has power -400 and becomes
    // zero.
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too small to represent reads as zero; too large is an error. The value decides, not
        // the sign of the exponent: 1000e-1 is large and 0.0001 small.
        if (leading_digit_power(std::string_view(first, last)) >= 0)
            fail_here(says::kNumberOutOfRange);
        magnitude = 0;
    }
    number.floating_value = negative ? -magnitude : magnitude;
    return number;
}

// --- typed values

std::string Reader::read_string() {
    // fail_invalid_type doesn't return, so the lines below run only on an opening quote. The other
    // typed reads rely on this as well.
    if (peek_value_start() != '"')
        fail_invalid_type("a string");
    ++m_index;
    return read_string_body();
}

std::optional<std::string> Reader::read_optional_string() {
    // An "n" can only begin null, so the choice is made on one letter; "nope" then fails as a bad
    // literal.
    if (peek_value_start() == 'n') {
        ++m_index;
        read_literal("ull");
        return std::nullopt;
    }
    return read_string();
}

bool Reader::read_bool() {
    const char c = peek_value_start();
    if (c == 't' || c == 'f') {
        ++m_index;
        read_literal(c == 't' ? "rue" : "alse");
        return c == 't';
    }
    fail_invalid_type("a boolean");
}

std::optional<bool> Reader::read_optional_bool() {
    if (peek_value_start() == 'n') {
        ++m_index;
        read_literal("ull");
        return std::nullopt;
    }
    return read_bool();
}

std::uint64_t Reader::read_u64() {
    const char c = peek_value_start();
    // Numbers are kept out of this branch because they get their own wording below, once their
    // kind is known.
    if (c != '-' && !is_ascii_digit(c))
        fail_invalid_type("u64");
    const Number number = read_number();
    // "-5" has the right type but a wrong value, while 1.5 is of the wrong type. An integer above
    // 64 bits arrives as floating, so it is also refused as a wrong type.
    switch (number.kind) {
    case Number::Kind::unsigned_integer:
        return number.unsigned_value;
    case Number::Kind::negative_integer:
        fail_here("invalid value: " + number.found() + ", expected u64");
    case Number::Kind::floating:
        break;
    }
    fail_here("invalid type: " + number.found() + ", expected u64");
}

std::vector<std::string> Reader::read_string_list() {
    if (peek_value_start() != '[')
        fail_invalid_type("a sequence");
    enter_container();
    std::vector<std::string> items;
    bool first = true;
    while (next_element(first))
        items.push_back(read_string());
    end_list();
    leave_container();
    return items;
}

// Null gives no list, whereas "[]" gives a list without items; callers can tell the two apart.
std::optional<std::vector<std::string>> Reader::read_optional_string_list() {
    if (peek_value_start() == 'n') {
        ++m_index;
        read_literal("ull");
        return std::nullopt;
    }
    return read_string_list();
}

// Skipped text is checked as strictly as text that is kept: strings, numbers and nesting can all
// fail here. The recursion is bounded by the limit in enter_container.
void Reader::skip_value() {
    const char c = peek_value_start();
    switch (c) {
    case 'n':
        ++m_index;
        read_literal("ull");
        return;
    case 't':
        ++m_index;
        read_literal("rue");
        return;
    case 'f':
        ++m_index;
        read_literal("alse");
        return;
    case '"':
        ++m_index;
        read_string_body();
        return;
    case '[': {
        enter_container();
        bool first = true;
        while (next_element(first))
            skip_value();
        end_list();
        leave_container();
        return;
    }
    case '{': {
        enter_container();
        bool first = true;
        std::string key;
        // Names are read only to get past them, so a repeated name inside a skipped object is
        // accepted.
        while (next_key(first, key)) {
            read_colon();
            skip_value();
        }
        end_object();
        leave_container();
        return;
    }
    default:
        if (c != '-' && !is_ascii_digit(c))
            fail_at_peek(says::kExpectedValue);
        read_number();
    }
}

// Repeated keys aren't detected: `read_value` is called for each one, and what a duplicate means
// is up to the caller.
void Reader::read_map(const std::function<void(std::string key)>& read_value) {
    if (peek_value_start() != '{')
        fail_invalid_type("a map");
    enter_container();
    bool first = true;
    std::string key;
    while (next_key(first, key)) {
        read_colon();
        // Moving from `key` is fine because next_key assigns it anew before it is used again.
        read_value(std::move(key));
    }
    end_object();
    leave_container();
}

// --- records

void Reader::read_record(const RecordShape& shape,
                         const std::function<void(std::size_t)>& read_field) {
    // The opening bracket alone picks the form. Both forms share the depth count, and each helper
    // consumes its own closing bracket.
    const char c = peek_value_start();
    if (c != '[' && c != '{')
        fail_invalid_type("struct " + std::string(shape.name));
    enter_container();
    if (c == '[')
        read_record_array(shape, read_field);
    else
        read_record_object(shape, read_field);
    leave_container();
}

void Reader::read_record_array(const RecordShape& shape,
                               const std::function<void(std::size_t)>& read_field) {
    // The number of values that can't be left off. If the first and third of four fields are
    // required, this is 3, so the optional second one must be present too.
    std::size_t needed = 0;
    for (std::size_t i = 0; i < shape.fields.size(); ++i)
        if (shape.fields[i].required)
            needed = i + 1;
    bool first = true;
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
        if (!next_element(first)) {
            // Here `i` equals the number of values read. In that example two values fail with
            // "invalid length 2", while three are enough and the fourth field is left unread.
            if (i < needed)
                fail_here("invalid length " + std::to_string(i) + ", expected struct " +
                          std::string(shape.name) + " with " + std::to_string(shape.fields.size()) +
                          (shape.fields.size() == 1 ? " element" : " elements"));
            break;
        }
        read_field(i);
    }
    end_list();
}

void Reader::read_record_object(const RecordShape& shape,
                                const std::function<void(std::size_t)>& read_field) {
    // One flag per field, by its index in the shape; it serves both the duplicate and the missing
    // check.
    std::vector<bool> seen(shape.fields.size(), false);
    bool first = true;
    std::string key;
    while (next_key(first, key)) {
        const auto field = std::find_if(shape.fields.begin(), shape.fields.end(),
                                        [&](const Field& f) { return f.name == key; });
        // Unknown names have no flag, so they may repeat.
        if (field == shape.fields.end()) {
            read_colon();
            skip_value();
            continue;
        }
        const auto index = static_cast<std::size_t>(field - shape.fields.begin());
        // Checked before the colon, so the failure points just after the repeated name and
        // read_field never runs twice for one field.
        if (seen[index])
            fail_here("duplicate field `" + key + "`");
        seen[index] = true;
        read_colon();
        read_field(index);
    }
    // Checked before the closing brace is consumed. If several fields are missing, the first in
    // shape order is named.
    for (std::size_t i = 0; i < shape.fields.size(); ++i)
        if (shape.fields[i].required && !seen[i])
            fail_here("missing field `" + std::string(shape.fields[i].name) + "`");
    end_object();
}

void Reader::finish() {
    if (peek_after_space())
        fail_at_peek(says::kTrailingCharacters);
}

std::expected<void, ReadError> read_document(std::string_view text, std::size_t max_depth,
                                             const std::function<void(Reader&)>& read_top_value) {
    // The Reader lives only for this call, so callbacks must not keep a reference to it.
    Reader reader(text, max_depth);
    try {
        read_top_value(reader);
        reader.finish();
    } catch (ReadFailure& failure) {
        return std::unexpected(std::move(failure.error));
    }
    return {};
}

} // namespace velmora::json
