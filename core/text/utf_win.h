#pragma once

// UTF-8 to and from the wide strings of the Windows API, where wchar_t is a UTF-16 unit.

#include <string>
#include <string_view>

namespace velmora {

std::wstring utf8_to_wide(std::string_view bytes);
std::string wide_to_utf8(std::wstring_view units);

} // namespace velmora
