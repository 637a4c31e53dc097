/*
 * Turns the raw UTF-16 of registry values and key names into UTF-8. Value text is decoded
 * leniently: a cut or ill-formed value still gives text. A key name is checked unit by unit first
 * and refused whole if a surrogate stands alone. Both paths end in utf16_to_utf8.
 */
#include "core/system/registry.h"

#include "core/text/utf.h"

#include <algorithm>

namespace velmora {
namespace {

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::optional<std::string> read_registry_text(RegistryValueType type,
                                              std::span<const std::byte> data) {
    if (type == RegistryValueType::other)
        return std::nullopt;
    std::u16string units(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(std::to_integer<unsigned>(data[2 * i]) |
                                         (std::to_integer<unsigned>(data[2 * i + 1]) << 8));
    }
    // Must run before the replacement below, or a multi-string's terminators would become trailing
    // line feeds: "a\0b\0\0" is cut to "a\0b" and then gives "a\nb".
    while (!units.empty() && units.back() == u'\0')
        units.pop_back();
    // The strings of a multi-string value are separated by NUL characters.
    if (type == RegistryValueType::multi_string)
        std::replace(units.begin(), units.end(), u'\0', u'\n');
    return utf16_to_utf8(units);
}

std::optional<std::string> registry_key_name(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (is_high_surrogate(units[i]) && i + 1 < units.size() && is_low_surrogate(units[i + 1]))
            ++i;
        else if (is_high_surrogate(units[i]) || is_low_surrogate(units[i]))
            return std::nullopt;
    }
    return utf16_to_utf8(units);
}

} // namespace velmora
