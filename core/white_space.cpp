#include "core/white_space.h"

#include <array>

namespace velmora {

namespace {

// The UTF-8 forms of the White_Space characters, longest first within each leading byte.
constexpr std::array<std::string_view, 25> kWhiteSpace{
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82",
    "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88",
    "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f",
    "\xe3\x80\x80",
};

std::size_t leading_space_length(std::string_view text) {
    for (const auto space : kWhiteSpace)
        if (text.starts_with(space))
            return space.size();
    return 0;
}

std::size_t trailing_space_length(std::string_view text) {
    for (const auto space : kWhiteSpace)
        if (text.ends_with(space))
            return space.size();
    return 0;
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
    while (const std::size_t length = leading_space_length(text))
        text.remove_prefix(length);
    while (const std::size_t length = trailing_space_length(text))
        text.remove_suffix(length);
    return text;
}

} // namespace velmora
