/*
 * Turns the bytes of an HTTP body into UTF-8 text. A byte-order mark decides the encoding first,
 * then the charset named in Content-Type, and UTF-8 stands in when neither names a known one. The
 * charset's label is normalised and matched against fixed lists, and the result picks the UTF-16
 * decoder, the single-byte decoder or repair_utf8. The only state that changes between calls is
 * the cache of upper halves, filled on first use under a mutex.
 */
#include "src/net/text_decoding.h"

#include "core/utf.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace velmora {
namespace {

enum class Encoding { utf8, utf16le, utf16be, single_byte };

// `name` is the cache key in upper_half, so it must differ between entries even where the
// converter's name does not: ISO-8859-8 and ISO-8859-8-I share an iconv name but have different
// code pages.
struct SingleByteEncoding {
    std::string_view name;
    const char* iconv_name;
    unsigned code_page;
    // Labels must be written in lower case, because they are compared with the output of
    // normalise_label.
    std::initializer_list<std::string_view> labels;
};

// The single-byte encodings with their common labels (lower case), as browsers know them.
// Note that "latin1", "iso-8859-1" and "ascii" mean windows-1252 on the web.
const std::array<SingleByteEncoding, 28>& single_byte_encodings() {
    // Static, because Resolved and the cache keep pointers and views into the entries. The size
    // must follow the list: with too few entries the rest would be silently empty, with too many
    // it does not compile.
    static const std::array<SingleByteEncoding, 28> table{{
        {"IBM866", "CP866", 866, {"866", "cp866", "csibm866", "ibm866"}},
        {"ISO-8859-2",
         "ISO-8859-2",
         28592,
         {"iso-8859-2", "iso8859-2", "iso_8859-2", "l2", "latin2", "csisolatin2", "iso-ir-101",
          "iso88592"}},
        {"ISO-8859-3",
         "ISO-8859-3",
         28593,
         {"iso-8859-3", "iso8859-3", "iso_8859-3", "l3", "latin3", "csisolatin3", "iso88593"}},
        {"ISO-8859-4",
         "ISO-8859-4",
         28594,
         {"iso-8859-4", "iso8859-4", "iso_8859-4", "l4", "latin4", "csisolatin4", "iso88594"}},
        {"ISO-8859-5",
         "ISO-8859-5",
         28595,
         {"iso-8859-5", "iso8859-5", "iso_8859-5", "cyrillic", "csisolatincyrillic", "iso88595"}},
        {"ISO-8859-6",
         "ISO-8859-6",
         28596,
         {"iso-8859-6", "iso8859-6", "iso_8859-6", "arabic", "asmo-708", "ecma-114",
          "csisolatinarabic", "iso88596"}},
        {"ISO-8859-7",
         "ISO-8859-7",
         28597,
         {"iso-8859-7", "iso8859-7", "iso_8859-7", "greek", "greek8", "elot_928", "ecma-118",
          "csisolatingreek", "sun_eu_greek", "iso88597"}},
        {"ISO-8859-8",
         "ISO-8859-8",
         28598,
         {"iso-8859-8", "iso8859-8", "iso_8859-8", "hebrew", "visual", "csisolatinhebrew",
          "iso88598"}},
        {"ISO-8859-8-I", "ISO-8859-8", 38598, {"iso-8859-8-i", "logical", "csiso88598i"}},
        {"ISO-8859-10",
         "ISO-8859-10",
         28600,
         {"iso-8859-10", "iso8859-10", "l6", "latin6", "csisolatin6", "iso885910"}},
        {"ISO-8859-13", "ISO-8859-13", 28603, {"iso-8859-13", "iso8859-13", "iso885913"}},
        {"ISO-8859-14", "ISO-8859-14", 28604, {"iso-8859-14", "iso8859-14", "iso885914"}},
        {"ISO-8859-15",
         "ISO-8859-15",
         28605,
         {"iso-8859-15", "iso8859-15", "iso_8859-15", "l9", "csisolatin9", "iso885915"}},
        {"ISO-8859-16", "ISO-8859-16", 28606, {"iso-8859-16"}},
        {"KOI8-R", "KOI8-R", 20866, {"koi8-r", "koi8_r", "koi8", "koi", "cskoi8r"}},
        {"KOI8-U", "KOI8-U", 21866, {"koi8-u", "koi8-ru"}},
        {"macintosh", "MACINTOSH", 10000, {"macintosh", "mac", "x-mac-roman", "csmacintosh"}},
        {"windows-874",
         "CP874",
         874,
         {"windows-874", "dos-874", "tis-620", "iso-8859-11", "iso8859-11", "iso885911"}},
        {"windows-1250", "CP1250", 1250, {"windows-1250", "cp1250", "x-cp1250"}},
        {"windows-1251", "CP1251", 1251, {"windows-1251", "cp1251", "x-cp1251"}},
        {"windows-1252",
         "CP1252",
         1252,
         {"windows-1252", "cp1252", "x-cp1252", "ascii", "us-ascii", "ansi_x3.4-1968", "latin1",
          "l1", "iso-8859-1", "iso8859-1", "iso_8859-1", "iso88591", "cp819", "ibm819",
          "csisolatin1", "iso-ir-100"}},
        {"windows-1253", "CP1253", 1253, {"windows-1253", "cp1253", "x-cp1253"}},
        {"windows-1254",
         "CP1254",
         1254,
         {"windows-1254", "cp1254", "x-cp1254", "iso-8859-9", "iso8859-9", "iso_8859-9", "l5",
          "latin5", "csisolatin5", "iso88599"}},
        {"windows-1255", "CP1255", 1255, {"windows-1255", "cp1255", "x-cp1255"}},
        {"windows-1256", "CP1256", 1256, {"windows-1256", "cp1256", "x-cp1256"}},
        {"windows-1257", "CP1257", 1257, {"windows-1257", "cp1257", "x-cp1257"}},
        {"windows-1258", "CP1258", 1258, {"windows-1258", "cp1258", "x-cp1258"}},
        {"x-mac-cyrillic", "MAC-CYRILLIC", 10007, {"x-mac-cyrillic", "x-mac-ukrainian"}},
    }};
    return table;
}

// The defaults mean UTF-8. `single_byte` is set exactly when `encoding` is single_byte, and
// decode_body_text dereferences it on that condition without a check.
struct Resolved {
    Encoding encoding = Encoding::utf8;
    const SingleByteEncoding* single_byte = nullptr;
};

// Trims blanks at both ends and lowers ASCII letters, so " ISO-8859-1" becomes "iso-8859-1".
// Blanks inside stay. Parameter names of Content-Type go through it too.
std::string normalise_label(std::string_view label) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    };
    while (!label.empty() && blank(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && blank(label.back()))
        label.remove_suffix(1);
    std::string lower(label);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) {
        // Done by hand so that the locale plays no part; bytes outside A-Z pass through unchanged.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return lower;
}

// An unknown or empty label gives nullopt, which the caller turns into UTF-8.
std::optional<Resolved> encoding_for_label(std::string_view raw_label) {
    const std::string label = normalise_label(raw_label);
    for (const std::string_view utf8 : {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8",
                                        "unicode20utf8", "x-unicode20utf8"})
        if (label == utf8)
            return Resolved{Encoding::utf8};
    // Plain "utf-16" counts as little-endian; a body with a big-endian mark never gets this far,
    // as decode_body_text handles marks first.
    for (const std::string_view le :
         {"utf-16", "utf-16le", "ucs-2", "unicode", "unicodefeff", "iso-10646-ucs-2", "csunicode"})
        if (label == le)
            return Resolved{Encoding::utf16le};
    for (const std::string_view be : {"utf-16be", "unicodefffe"})
        if (label == be)
            return Resolved{Encoding::utf16be};
    // Iterates by reference because the entry's address is returned; the address of a copy would
    // dangle.
    for (const auto& entry : single_byte_encodings())
        for (const std::string_view known : entry.labels)
            if (label == known)
                return Resolved{Encoding::single_byte, &entry};
    return std::nullopt;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Stops before an incomplete pair: of 5 bytes, those at 0 to 3 make two units and the last is
    // left for the check below.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 20 AC give U+20AC in big-endian order; little-endian text holds the same unit
        // as AC 20.
        units.push_back(
            static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first));
    }
    std::string text = utf16_to_utf8(units);
    if (bytes.size() % 2 != 0) // a lone final byte
        append_utf8(text, kReplacementCharacter);
    return text;
}

// The upper half of a single-byte encoding, built once from the platform's converter.
using UpperHalf = std::array<char32_t, 128>;

// The returned reference outlives the lock: a std::map does not move its elements on insertion,
// and a filled table is neither changed nor erased.
const UpperHalf& upper_half(const SingleByteEncoding& encoding) {
    static std::mutex mutex;
    static std::map<std::string_view, UpperHalf> tables;
    const std::scoped_lock lock(mutex);
    auto [slot, inserted] = tables.try_emplace(encoding.name);
    // Only the first call for an encoding converts the 128 bytes, while other callers wait on the
    // mutex. Byte 0x80 lands at index 0 and 0xFF at 127; a byte without a mapping becomes the
    // replacement character.
    if (inserted)
        for (unsigned byte = 0x80; byte <= 0xFF; ++byte)
            slot->second[byte - 0x80] =
                text_decoding_detail::single_byte_code_point(
                    encoding.iconv_name, encoding.code_page, static_cast<unsigned char>(byte))
                    .value_or(kReplacementCharacter);
    return slot->second;
}

std::string decode_single_byte(std::string_view bytes, const SingleByteEncoding& encoding) {
    const UpperHalf& table = upper_half(encoding);
    std::string text;
    // Only a lower bound, since bytes from 0x80 up take two or more bytes in UTF-8.
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed, which would make 0xE9 negative; as unsigned it is 233 and
        // reads index 105.
        const auto byte = static_cast<unsigned char>(c);
        append_utf8(text, byte < 0x80 ? char32_t{byte} : table[byte - 0x80]);
    }
    return text;
}

} // namespace

// Returns the value of the first charset parameter, lowered and without its quotes, or nullopt
// when there is none. The value can be empty.
std::optional<std::string> charset_of_content_type(std::string_view content_type) {
    std::size_t at = content_type.find(';');
    while (at != std::string_view::npos) {
        std::string_view parameter = content_type.substr(at + 1);
        const std::size_t next = parameter.find(';');
        // For the last parameter `next` is npos, and substr then takes all that remains.
        const std::string_view this_one = parameter.substr(0, next);
        const auto equals = this_one.find('=');
        if (equals != std::string_view::npos &&
            normalise_label(this_one.substr(0, equals)) == "charset") {
            std::string value = normalise_label(this_one.substr(equals + 1));
            // The length check keeps a lone quote from counting as both the opening and the
            // closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        // `next` counts from the character after `at`. In "text/html; a=b; charset=utf-8" the
        // first semicolon is at 9 and `next` is 4, so the search goes on from 14.
        at = next == std::string_view::npos ? next : at + 1 + next;
    }
    return std::nullopt;
}

// A mark outranks Content-Type and is cut off, so it does not appear in the text.
std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type) {
    if (body.starts_with("\xEF\xBB\xBF"))
        return repair_utf8(body.substr(3));
    if (body.starts_with("\xFE\xFF"))
        return decode_utf16(body.substr(2), true);
    if (body.starts_with("\xFF\xFE"))
        return decode_utf16(body.substr(2), false);

    // Stays UTF-8 when there is no header, no charset in it, or a charset that is not known.
    Resolved resolved;
    if (content_type)
        if (auto charset = charset_of_content_type(*content_type))
            resolved = encoding_for_label(*charset).value_or(Resolved{});
    switch (resolved.encoding) {
    case Encoding::utf16le:
        return decode_utf16(body, false);
    case Encoding::utf16be:
        return decode_utf16(body, true);
    case Encoding::single_byte:
        return decode_single_byte(body, *resolved.single_byte);
    case Encoding::utf8:
        break;
    }
    // Reached for UTF-8 named outright as well as by default.
    return repair_utf8(body);
}

} // namespace velmora
