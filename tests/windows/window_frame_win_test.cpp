// The window's frame as this system draws it: a window created with the frame place_window
// computes from frame_insets has exactly the client area asked for, and the monitor queries the
// host uses answer without the newer functions being imported.

#include "src/host/dpi_win.h"
#include "src/host/window_geometry.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace velmora {
namespace {

constexpr wchar_t kClass[] = L"VelmoraFrameTest";
// Small enough for any screen: the system keeps a new window within the screen's size.
constexpr PixelSize kClient{480, 300};

TEST(WindowFrame, TheClientAreaIsTheSizeAskedFor) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClass;
    ASSERT_NE(RegisterClassExW(&window_class), 0);

    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    const unsigned dpi = dpi_for_monitor(monitor);
    ASSERT_GE(dpi, 96u);
    const PixelRect roomy{0, 0, 8000, 6000};
    for (const DWORD style : {DWORD{WS_OVERLAPPEDWINDOW}, DWORD{WS_POPUP | WS_BORDER}}) {
        const FrameInsets insets = frame_insets(style, 0, dpi);
        const auto placed = place_window(kClient, kClient, dpi, insets, roomy);
        HWND window = CreateWindowExW(0, kClass, L"frame", style, placed.frame.left,
                                      placed.frame.top, placed.frame.width(), placed.frame.height(),
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr) << GetLastError();
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ((PixelSize{client.right, client.bottom}), scale_to_dpi(kClient, dpi))
            << "style " << std::hex << style;
        EXPECT_EQ(dpi_for_window(window), dpi);
        DestroyWindow(window);
    }
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
}

} // namespace
} // namespace velmora
