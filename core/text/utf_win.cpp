#include "core/text/utf_win.h"

#include "core/text/utf.h"

namespace velmora {

std::string path_to_utf8(const std::filesystem::path& path) {
    return wide_to_utf8(path.native());
}

std::wstring utf8_to_wide(std::string_view bytes) {
    const std::u16string units = utf8_to_utf16(bytes);
    return std::wstring(units.begin(), units.end());
}

std::string wide_to_utf8(std::wstring_view units) {
    return utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(units.data()), units.size()));
}

} // namespace velmora
