#pragma once

// The DPI functions of newer Windows, found at run time. SetProcessDpiAwarenessContext,
// GetDpiForWindow and AdjustWindowRectExForDpi exist from Windows 10 (1607/1703) on; imported by
// name, they would keep the program from starting on anything older. Without them the system
// DPI and the unscaled frame are used, which is what older systems offer.

#include "src/host/window_geometry.h"

#include <windows.h>

namespace velmora {

// Per-monitor awareness (v2) for the process. The manifest asks for the same, so this only
// matters when the manifest is not read; "already set" is the usual answer and is ignored.
void request_per_monitor_dpi_awareness();

// The DPI of `monitor`, or the system DPI where the per-monitor query is not available.
unsigned dpi_for_monitor(HMONITOR monitor);

// The DPI the window is drawn at.
unsigned dpi_for_window(HWND window);

// What a frame of `style` and `extended_style` (no menu) adds around the client area at `dpi`.
FrameInsets frame_insets(DWORD style, DWORD extended_style, unsigned dpi);

} // namespace velmora
