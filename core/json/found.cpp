/*
 * Words a JSON value for an error message: its kind, then the value in backquotes or, for a
 * string, in quotation marks. Floating-point numbers are taken apart into digits and exponent and
 * put together again by format_shortest. Strings are escaped byte by byte, so the message stays on
 * one line.
 */
#include "core/json/found.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace velmora::json {

std::string found_integer(std::uint64_t value) {
    return "integer `" + std::to_string(value) + "`";
}

std::string found_integer(std::int64_t value) {
    return "integer `" + std::to_string(value) + "`";
}

namespace {

// Formats the shortest round-trip digits the way people write numbers: plain decimals for
// moderate magnitudes ("1000.0", "0.001"), scientific notation otherwise ("1e-7", "1.5e300").
std::string format_shortest(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string scientific(buffer, result.ptr);
    std::string sign;
    if (!scientific.empty() && scientific[0] == '-') {
        sign = "-";
        scientific.erase(0, 1);
    }
    const auto e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    if (digits.size() > 1)
        digits.erase(1, 1); // the "."
    const int exponent = std::stoi(scientific.substr(e + 1));
    const int length = static_cast<int>(digits.size());
    // 1234.5 arrives as 1.2345e+03: digits "12345", exponent 3, so point is 4 and four digits
    // stand before the decimal point.
    const int point = exponent + 1; // digits before the decimal point

    if (point > 0 && point <= 16) {
        // 1000 has the single digit "1" and point 4, so three zeros are added; ".0" keeps it
        // recognisable as floating point.
        if (length <= point)
            return sign + digits + std::string(static_cast<std::size_t>(point - length), '0') +
                   ".0";
        return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
               digits.substr(static_cast<std::size_t>(point));
    }
    // 0.001 has exponent -3 and point -2, so two zeros follow "0.". The smallest power of ten
    // written this way is 0.00001, with point -4.
    if (point > -5 && point <= 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    std::string mantissa = length == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
    return sign + mantissa + "e" + std::to_string(exponent);
}

} // namespace

std::string found_float(double value) {
    return "floating point `" + format_shortest(value) + "`";
}

std::string found_string(std::string_view value) {
    std::string out = "string \"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                char escaped[16];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

} // namespace velmora::json
