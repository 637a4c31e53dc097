#include "tests/net/client_quirks.h"

#include <windows.h>

namespace velmora::testing {

bool interim_answers_end_the_request() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace velmora::testing
