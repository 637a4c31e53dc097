#pragma once

// Whether the tests run under Wine rather than Windows: Wine's ntdll exports its version.
// Only for the few cases where Wine is known to differ from Windows, each with its reason.

#include <windows.h>

namespace velmora::testing {

inline bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace velmora::testing
