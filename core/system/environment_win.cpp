#include "core/system/environment.h"
#include "core/text/utf.h"
#include "core/text/utf_win.h"

#include <windows.h>

namespace velmora {

std::optional<std::string> read_environment(std::string_view name) {
    const std::wstring wide_name = utf8_to_wide(name);
    std::wstring value(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) {
            // Zero means either "not set" or "set to the empty text".
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::string();
        }
        if (length < value.size()) {
            value.resize(length);
            return wide_to_utf8(value);
        }
        value.resize(length); // too small: length is the size needed, terminator included
    }
}

} // namespace velmora
