/*
 * Computes window rectangles with integer arithmetic and no system calls. Sizes go through a fixed
 * order: scale to the DPI, add the frame, which is already physical, then shrink and centre on the
 * work area.
 */
#include "src/host/window_geometry.h"

#include <algorithm>

namespace velmora {
namespace {

int scale(int logical, unsigned dpi) {
    // Adding half the divisor rounds to nearest for sizes of zero or more: 5 at 120 DPI gives (600
    // + 48) / 96 = 6.
    const long long scaled = static_cast<long long>(logical) * dpi;
    return static_cast<int>((scaled + kLogicalDpi / 2) / kLogicalDpi);
}

PixelSize with_frame(PixelSize client, FrameInsets frame) {
    return {client.width + frame.left + frame.right, client.height + frame.top + frame.bottom};
}

// The start of a span of `length` centred on [low, high), moved back inside it.
int centred_start(int low, int high, int length) {
    const int centred = low + (high - low - length) / 2;
    // The inner max keeps the upper bound from falling below low, which std::clamp requires, when
    // the span is longer than the room.
    return std::clamp(centred, low, std::max(low, high - length));
}

} // namespace

PixelSize scale_to_dpi(PixelSize logical, unsigned dpi) {
    return {scale(logical.width, dpi), scale(logical.height, dpi)};
}

PixelSize minimum_frame_size(PixelSize minimum_client, unsigned dpi, FrameInsets frame) {
    return with_frame(scale_to_dpi(minimum_client, dpi), frame);
}

WindowPlacement place_window(PixelSize client, PixelSize minimum_client, unsigned dpi,
                             FrameInsets frame, PixelRect work_area) {
    const PixelSize wanted = with_frame(scale_to_dpi(client, dpi), frame);
    // Without a frame, 1200 x 760 at 144 DPI wants 1800 x 1140; a 1920 x 1040 work area at the
    // origin leaves 1800 x 1040, placed at left 60, top 0.
    const int width = std::min(wanted.width, work_area.width());
    const int height = std::min(wanted.height, work_area.height());
    const int left = centred_start(work_area.left, work_area.right, width);
    const int top = centred_start(work_area.top, work_area.bottom, height);
    const PixelSize minimum = minimum_frame_size(minimum_client, dpi, frame);
    return {{left, top, left + width, top + height},
            {std::min(minimum.width, width), std::min(minimum.height, height)}};
}

} // namespace velmora
