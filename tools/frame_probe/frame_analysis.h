#pragma once

// What a captured frame of a window shows: the desktop it covers, one flat colour, or content;
// and how close it is to the window's settled picture. Pure functions over pixels, no X calls.

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::probe {

// 0xRRGGBB per pixel, rows top to bottom.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

enum class FrameKind {
    desktop, // exactly what was on the screen before the window came
    flat,    // one colour everywhere
    content, // anything else
};

struct FrameClass {
    FrameKind kind = FrameKind::content;
    std::uint32_t colour = 0; // the colour of a flat frame
};

FrameClass classify_frame(const Frame& frame, const Frame& desktop);

// A coarse picture of a frame: the mean brightness of each 8 by 8 block. Small enough to keep
// one per captured frame, and blind to the sub-pixel noise of text rendering.
struct BlockPicture {
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> blocks;
};

BlockPicture block_picture(const Frame& frame);

// The share (0 to 1) of blocks whose brightness differs by at most `tolerance` between two
// pictures of the same size; 0 when the sizes differ.
double matching_share(const BlockPicture& a, const BlockPicture& b, int tolerance);

} // namespace velmora::probe
