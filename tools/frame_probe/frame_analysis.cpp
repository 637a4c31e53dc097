/*
 * Sorts a frame into desktop, flat or content by its pixels, and shrinks frames to grids of block
 * brightness that are cheap to compare. The functions share no state. classify_frame needs an
 * exact match with the desktop, while matching_share takes two results of block_picture and
 * forgives small differences.
 */
#include "tools/frame_probe/frame_analysis.h"

#include <algorithm>
#include <cstdlib>

namespace velmora::probe {
namespace {

constexpr int kBlock = 8;

// Unweighted mean of the three channels, rounded down: 0x2050a0 gives (32 + 80 + 160) / 3 = 90.
int brightness(std::uint32_t pixel) {
    return static_cast<int>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3;
}

} // namespace

FrameClass classify_frame(const Frame& frame, const Frame& desktop) {
    // Tested before flatness, because a desktop painted in one colour would otherwise count as
    // flat.
    if (frame.pixels == desktop.pixels) {
        return {FrameKind::desktop, 0};
    }
    if (frame.pixels.empty()) {
        return {FrameKind::content, 0};
    }
    std::uint32_t first = frame.pixels.front();
    bool flat = std::all_of(frame.pixels.begin(), frame.pixels.end(),
                            [first](std::uint32_t pixel) { return pixel == first; });
    return flat ? FrameClass{FrameKind::flat, first} : FrameClass{FrameKind::content, 0};
}

BlockPicture block_picture(const Frame& frame) {
    BlockPicture picture;
    // Rounds up so that a partial block at the edge gets its own column: width 420 gives 427 / 8 =
    // 53, the last one covering 4 pixels.
    picture.columns = (frame.width + kBlock - 1) / kBlock;
    picture.rows = (frame.height + kBlock - 1) / kBlock;
    std::vector<int> sums(static_cast<std::size_t>(picture.columns) * picture.rows, 0);
    std::vector<int> counts(sums.size(), 0);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            auto index = static_cast<std::size_t>(y / kBlock) * picture.columns + x / kBlock;
            sums[index] += brightness(frame.pixels[static_cast<std::size_t>(y) * frame.width + x]);
            ++counts[index];
        }
    }
    picture.blocks.resize(sums.size());
    for (std::size_t i = 0; i < sums.size(); ++i) {
        // Divides by the block's own pixel count, so a partial edge block is not darkened.
        picture.blocks[i] = static_cast<std::uint8_t>(sums[i] / std::max(counts[i], 1));
    }
    return picture;
}

double matching_share(const BlockPicture& a, const BlockPicture& b, int tolerance) {
    // The empty test also keeps the division at the end from being by zero.
    if (a.columns != b.columns || a.rows != b.rows || a.blocks.empty()) {
        return 0.0;
    }
    std::size_t matching = 0;
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
        if (std::abs(int{a.blocks[i]} - int{b.blocks[i]}) <= tolerance) {
            ++matching;
        }
    }
    return static_cast<double>(matching) / static_cast<double>(a.blocks.size());
}

} // namespace velmora::probe
