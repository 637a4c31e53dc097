/*
 * Finds the folder of the running program, loads the WebView2 loader from there and looks up its
 * entry point. Each step that fails ends the search with a sentence that includes the system's
 * description.
 */
#include "src/host/webview2_loader_win.h"

#include "core/system/os_error.h"

#include <string>

namespace velmora {
namespace {

constexpr wchar_t kLoaderName[] = L"WebView2Loader.dll";

Described<std::wstring> program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return fail("the program's own path is unknown: " + describe_last_os_error());
        }
        // A path that does not fit is cut and the returned length equals the buffer size, so only
        // a smaller length is complete. Otherwise the buffer doubles: 260, 520, 1040.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Keeps the last separator, so the file name can be appended directly.
    path.resize(path.find_last_of(L"\\/") + 1);
    return path;
}

} // namespace

Described<CreateEnvironmentFunction> load_webview2_loader() {
    auto folder = program_folder();
    if (!folder) {
        return fail(folder.error());
    }
    std::wstring path = *folder + kLoaderName;
    // With this flag, the DLL's own dependencies are looked for in its folder first; it requires
    // an absolute path.
    HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loader) {
        return fail("WebView2Loader.dll could not be loaded: " + describe_last_os_error());
    }
    auto* entry = GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions");
    if (!entry) {
        return fail("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions: " +
                    describe_last_os_error());
    }
    return reinterpret_cast<CreateEnvironmentFunction>(reinterpret_cast<void*>(entry));
}

} // namespace velmora
