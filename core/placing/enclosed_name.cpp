/*
 * Turns an archive entry's name into the path components it may be unpacked to, or refuses it. The
 * checks on the whole name come first, because splitting drops empty components and would hide a
 * leading separator. Each component is then skipped, applied as a step up, or tested against the
 * Windows rules and kept. All of it works on text alone, so the answer is the same on every
 * platform.
 */
#include "core/placing/enclosed_name.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace velmora {
namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Windows opens the device instead of a file for these names, whatever follows the first dot
// and whatever spaces precede it. COM and LPT also take the superscript digits 1, 2 and 3.
bool is_device_name(std::string_view component) {
    // "nul .tar.gz" is cut to "nul ", then to "nul", and matches as "NUL". Without a dot, the
    // whole component is the stem.
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    const std::string upper = ascii_upper(stem);
    static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
    if (std::find(kPlain.begin(), kPlain.end(), upper) != kPlain.end())
        return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT"))
        return false;
    // "COM10" leaves "10" and is an ordinary name, as is "COM" alone. The superscripts take two
    // bytes each in UTF-8, so they are compared as strings.
    const std::string_view number = std::string_view(upper).substr(3);
    static constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2",
                                                                      "\xC2\xB3"};
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
           std::find(kSuperscripts.begin(), kSuperscripts.end(), number) != kSuperscripts.end();
}

// Characters no Windows file name may hold; ":" besides, which names alternate data streams.
bool is_forbidden_character(char c) {
    // Without the cast, the bytes of non-ASCII text would be negative where char is signed, and
    // would count as control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == ':' || c == '<' || c == '>' || c == '|' ||
           c == '?' || c == '*' || c == '"';
}

bool is_plain_windows_name(std::string_view component) {
    if (std::any_of(component.begin(), component.end(), is_forbidden_character))
        return false;
    // back() needs a non-empty component, which split_components guarantees.
    if (component.back() == '.' || component.back() == ' ')
        return false;
    return !is_device_name(component);
}

std::vector<std::string_view> split_components(std::string_view name) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    // The loop runs one step past the end to emit the last component; "a//b/" gives "a" and "b".
    // The views point into the caller's text.
    for (std::size_t at = 0; at <= name.size(); ++at) {
        if (at == name.size() || is_separator(name[at])) {
            if (at > start)
                components.push_back(name.substr(start, at - start));
            start = at + 1;
        }
    }
    return components;
}

} // namespace

std::optional<std::vector<std::string>> enclosed_name_components(std::string_view name) {
    if (name.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (!name.empty() && is_separator(name.front()))
        return std::nullopt;
    if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':')
        return std::nullopt;

    std::vector<std::string> kept;
    for (const std::string_view component : split_components(name)) {
        if (component == ".")
            continue;
        if (component == "..") {
            // "a/../b" leaves only "b"; "a/../../b" is refused at the second "..".
            if (kept.empty())
                return std::nullopt;
            kept.pop_back();
            continue;
        }
        // A bad component is refused even if a later ".." would drop it, as in "con/../a".
        if (!is_plain_windows_name(component))
            return std::nullopt;
        kept.emplace_back(component);
    }
    return kept;
}

std::string printable_name(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace velmora
