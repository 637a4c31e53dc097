// Stands in for a running launcher in the setup program's test: a window of the launcher's own
// class, and its program file held as Windows holds a running program's.
//   launcher_stand_in REFUSALS
// Writes "ready" to standard output once the window exists, then one line "close refused" for
// each of the first REFUSALS requests to close (WM_CLOSE) it ignores, as a launcher busy with
// something would; the next request closes the window and the program exits with 0.

#include <cstdio>
#include <cwchar>
#include <windows.h>

namespace {

// The launcher's main window class (src/host/host_webview2.cpp), which the setup looks for.
constexpr wchar_t kLauncherWindowClass[] = L"VelmoraLauncherWindow";

long refusals_left = 0;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        if (refusals_left > 0) {
            --refusals_left;
            std::fputs("close refused\n", stdout);
            std::fflush(stdout);
            return 0;
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

// Holds the program's own file without sharing writes: on Windows the loader does this for
// every running program, which Wine does not.
HANDLE hold_own_file() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return CreateFileW(self, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    refusals_left = std::wcstol(argv[1], nullptr, 10);
    HANDLE own_file = hold_own_file();
    if (own_file == INVALID_HANDLE_VALUE)
        return 1;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kLauncherWindowClass;
    RegisterClassExW(&window_class);
    HWND window =
        CreateWindowExW(0, kLauncherWindowClass, L"Velmora Launcher", WS_OVERLAPPEDWINDOW, 0, 0,
                        200, 200, nullptr, nullptr, window_class.hInstance, nullptr);
    if (!window)
        return 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CloseHandle(own_file);
    return 0;
}
