#include "src/host/window_geometry.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

constexpr PixelSize kClient{1200, 760};
constexpr PixelSize kMinimumClient{960, 620};
constexpr FrameInsets kFrameAt96{8, 31, 8, 8};
constexpr FrameInsets kFrameAt144{11, 45, 11, 11};

TEST(WindowGeometry, OpensWholeOnTheWorkArea) {
    const struct {
        const char* monitor;
        unsigned dpi;
        FrameInsets frame;
        PixelRect work_area;
        PixelRect expected;
        PixelSize minimum_frame;
    } cases[] = {
        // Room to spare: centred, and the client area is the full 1200 x 760.
        {"2560x1440 at 100%",
         96,
         kFrameAt96,
         {0, 0, 2560, 1400},
         {672, 300, 1888, 1099},
         {976, 659}},
        // Taller than the work area: shrunk to it, title bar on screen.
        {"1366x768 at 100%", 96, kFrameAt96, {0, 0, 1366, 728}, {75, 0, 1291, 728}, {976, 659}},
        {"1920x1080 at 150%",
         144,
         kFrameAt144,
         {0, 0, 1920, 1040},
         {49, 0, 1871, 1040},
         {1462, 986}},
        // The minimum no longer fits either: it gives way to the work area too, or it would
        // push the window back off the screen.
        {"1366x768 at 150%", 144, kFrameAt144, {0, 0, 1366, 728}, {0, 0, 1366, 728}, {1366, 728}},
        // The task bar at the top: the window starts below it.
        {"task bar on top", 96, kFrameAt96, {0, 48, 1366, 768}, {75, 48, 1291, 768}, {976, 659}},
        // A monitor left of the primary one has negative coordinates.
        {"left monitor", 96, kFrameAt96, {-1920, 0, 0, 1040}, {-1568, 120, -352, 919}, {976, 659}},
        // Smaller than the window in both directions: the whole work area.
        {"800x600", 96, kFrameAt96, {0, 0, 800, 600}, {0, 0, 800, 600}, {800, 600}},
        // A window manager draws the frame (no insets): the rectangle is the client area's.
        {"no insets, 1920x1080", 96, {}, {0, 0, 1920, 1053}, {360, 146, 1560, 906}, {960, 620}},
        {"no insets, 1024x600", 96, {}, {0, 27, 1024, 600}, {0, 27, 1024, 600}, {960, 573}},
    };
    for (const auto& c : cases) {
        const auto placed = place_window(kClient, kMinimumClient, c.dpi, c.frame, c.work_area);
        EXPECT_EQ(placed.frame, c.expected) << c.monitor;
        EXPECT_EQ(placed.minimum_frame, c.minimum_frame) << c.monitor;
        EXPECT_GE(placed.frame.left, c.work_area.left) << c.monitor;
        EXPECT_GE(placed.frame.top, c.work_area.top) << c.monitor;
        EXPECT_LE(placed.frame.right, c.work_area.right) << c.monitor;
        EXPECT_LE(placed.frame.bottom, c.work_area.bottom) << c.monitor;
    }
}

TEST(WindowGeometry, SizesTheClientAreaNotTheFrame) {
    const PixelRect roomy{0, 0, 3840, 2160};
    const struct {
        unsigned dpi;
        FrameInsets frame;
        PixelSize client;
        PixelSize minimum_frame;
    } cases[] = {
        {96, kFrameAt96, {1200, 760}, {976, 659}},
        {120, {10, 38, 10, 10}, {1500, 950}, {1220, 823}},
        {144, kFrameAt144, {1800, 1140}, {1462, 986}},
    };
    for (const auto& c : cases) {
        const auto placed = place_window(kClient, kMinimumClient, c.dpi, c.frame, roomy);
        EXPECT_EQ(placed.frame.width() - c.frame.left - c.frame.right, c.client.width) << c.dpi;
        EXPECT_EQ(placed.frame.height() - c.frame.top - c.frame.bottom, c.client.height) << c.dpi;
        EXPECT_EQ(placed.minimum_frame, c.minimum_frame) << c.dpi;
    }
}

TEST(WindowGeometry, ScalesToTheNearestPixel) {
    EXPECT_EQ(scale_to_dpi({1, 3}, 144), (PixelSize{2, 5})); // 1.5 and 4.5 round up
    EXPECT_EQ(scale_to_dpi({1201, 759}, 120), (PixelSize{1501, 949}));
    EXPECT_EQ(scale_to_dpi({1200, 760}, 96), (PixelSize{1200, 760}));
}

} // namespace
} // namespace velmora
