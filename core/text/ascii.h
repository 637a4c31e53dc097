#pragma once

// ASCII character classes for the formats the launcher reads (JSON, URLs, versions, manifests):
// their grammars are defined on ASCII, never on the locale.

#include <string>
#include <string_view>

namespace velmora {

// The blank sets the web's formats trim. They differ in the form feed alone, and which one a
// grammar names matters: a header value that ends in a form feed keeps it.
//
// ASCII white space: tab, line feed, form feed, carriage return and space. MIME type parameters
// (the charset of a Content-Type) are trimmed of these.
inline constexpr std::string_view kAsciiWhiteSpace = "\t\n\f\r ";
// HTTP white space: tab, line feed, carriage return and space. Header lines, header names and
// values, and the entries of proxy lists are trimmed of these.
inline constexpr std::string_view kHttpWhiteSpace = "\t\n\r ";

constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool is_ascii_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a hexadecimal digit of either case, or -1.
constexpr int ascii_hex_value(char c) {
    if (is_ascii_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// `text` with every A-Z turned into a-z; other bytes, UTF-8 included, stay as they are.
inline std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = ascii_lower(c);
    return lower;
}

// `text` without the characters of `blanks` at either end.
constexpr std::string_view trim_ascii(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace velmora
