#pragma once

// The X display as the probe sees it: windows being mapped on the root window and the pixels
// on screen, read through shared memory so that a capture costs a few milliseconds.

#include "tools/frame_probe/frame_analysis.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace velmora::probe {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ScreenCapture {
public:
    // Opens the display named by DISPLAY and starts watching the root window's children. Fails
    // with a description when there is no display or it cannot share memory with us.
    static std::expected<ScreenCapture, std::string> open();

    ScreenCapture(ScreenCapture&&) noexcept;
    ScreenCapture& operator=(ScreenCapture&&) noexcept;
    ~ScreenCapture();

    Rect screen() const;

    // Fills the desktop with one colour (0xRRGGBB), so that a window's own frames can never be
    // mistaken for it.
    void paint_desktop(std::uint32_t colour);

    // The first ordinary top-level window (not a pop-up, at least 100 pixels each way) mapped
    // since the last call, from the events waiting; none when no such window was mapped.
    std::optional<Rect> take_mapped_window();

    // What the screen shows inside `area` now. Fails with a description.
    std::expected<Frame, std::string> capture(const Rect& area);

private:
    struct State;
    explicit ScreenCapture(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace velmora::probe
