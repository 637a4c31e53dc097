/*
 * Derives both answers from one run-time check for Wine, so the same test binary suits Windows and
 * Wine.
 */
#include "tests/net/client_quirks.h"

#include <windows.h>

namespace velmora::testing {

namespace {

bool under_wine() {
    // Wine's ntdll exports wine_get_version; the one in Windows does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

bool interim_answers_end_the_request() {
    return under_wine();
}

bool proxy_credentials_open_tunnels() {
    return !under_wine();
}

} // namespace velmora::testing
