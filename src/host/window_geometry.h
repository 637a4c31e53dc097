#pragma once

// Where the launcher's window opens and how small it may become, in physical pixels, from its
// size in logical pixels (96 per inch), the DPI of the monitor it opens on, the frame the system
// draws around the client area at that DPI, and that monitor's work area (the screen less the
// task bar). The system does not keep a new window on screen by itself: a centred window taller
// than the work area would open with its title bar above the screen, out of reach.

namespace velmora {

// The DPI at which a logical pixel is a physical one.
inline constexpr unsigned kLogicalDpi = 96;

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// What the frame (borders, title bar) adds on each side of the client area, in physical pixels.
struct FrameInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct WindowPlacement {
    PixelRect frame;         // the outer rectangle, as CreateWindowExW takes it
    PixelSize minimum_frame; // the smallest outer size, no larger than the work area
};

// `logical` scaled to `dpi`, rounded to the nearest pixel.
PixelSize scale_to_dpi(PixelSize logical, unsigned dpi);

// The smallest outer size that leaves a client area of `minimum_client` logical pixels.
PixelSize minimum_frame_size(PixelSize minimum_client, unsigned dpi, FrameInsets frame);

// The frame of a client area of `client` logical pixels, centred on `work_area` and kept whole
// inside it: shrunk to the work area when it is larger (the minimum then gives way, since a window
// larger than the screen cannot be used either), then moved so that no edge lies outside. A host
// whose frame is drawn by someone else (a window manager) passes no insets: the rectangle is then
// the client area's.
WindowPlacement place_window(PixelSize client, PixelSize minimum_client, unsigned dpi,
                             FrameInsets frame, PixelRect work_area);

} // namespace velmora
