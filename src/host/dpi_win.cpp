/*
 * Looks up newer DPI functions by name on each call and, for the queries, falls back to older
 * system calls when a function is absent. The lookups share one template that yields null for a
 * missing module or export, so each caller tests the pointer first. Nothing is cached between
 * calls.
 */
#include "src/host/dpi_win.h"

namespace velmora {
namespace {

constexpr unsigned kLogicalDpi = 96;

template <typename Function>
Function find_in(const wchar_t* module_name, const char* name) {
    HMODULE module = GetModuleHandleW(module_name);
    if (!module) {
        // Restricted to the system folder, so a DLL of the same name beside the program is not
        // picked up. The module is not freed, which keeps the returned function pointer valid.
        module = LoadLibraryExW(module_name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    if (!module) {
        return nullptr;
    }
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

template <typename Function>
Function find_in_user32(const char* name) {
    return find_in<Function>(L"user32.dll", name);
}

unsigned system_dpi() {
    HDC screen = GetDC(nullptr);
    if (!screen) {
        return kLogicalDpi;
    }
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : kLogicalDpi;
}

} // namespace

void request_per_monitor_dpi_awareness() {
    using SetAwareness = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    if (auto set_awareness = find_in_user32<SetAwareness>("SetProcessDpiAwarenessContext")) {
        set_awareness(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
}

unsigned dpi_for_monitor(HMONITOR monitor) {
    // shcore.dll, Windows 8.1 on; MDT_EFFECTIVE_DPI is 0.
    using GetMonitorDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (auto get_dpi = find_in<GetMonitorDpi>(L"shcore.dll", "GetDpiForMonitor")) {
        UINT x = 0;
        UINT y = 0;
        // A success that reports 0 also falls through to the system value, so the result is never
        // 0.
        if (SUCCEEDED(get_dpi(monitor, 0, &x, &y)) && y > 0) {
            return y;
        }
    }
    return system_dpi();
}

unsigned dpi_for_window(HWND window) {
    using GetWindowDpi = UINT(WINAPI*)(HWND);
    if (auto get_dpi = find_in_user32<GetWindowDpi>("GetDpiForWindow")) {
        if (UINT dpi = get_dpi(window); dpi > 0) {
            return dpi;
        }
    }
    return system_dpi();
}

FrameInsets frame_insets(DWORD style, DWORD extended_style, unsigned dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    RECT frame{0, 0, 0, 0};
    auto adjust_for_dpi = find_in_user32<AdjustForDpi>("AdjustWindowRectExForDpi");
    const bool adjusted = adjust_for_dpi
                              ? adjust_for_dpi(&frame, style, FALSE, extended_style, dpi) != FALSE
                              : AdjustWindowRectEx(&frame, style, FALSE, extended_style) != FALSE;
    if (!adjusted) {
        return {};
    }
    // The empty rectangle grows outwards, so left and top come back negative: {-8, -31, 8, 8}
    // becomes insets of 8, 31, 8 and 8.
    return {-frame.left, -frame.top, frame.right, frame.bottom};
}

} // namespace velmora
