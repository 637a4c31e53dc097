#pragma once

// The frames of one window from its mapping on, as the probe saw them, and the moments they
// tell: the first frame that is not the desktop, the first with content, the first that already
// looks like the settled picture. Pure bookkeeping over captured frames; no X calls.

#include "tools/frame_probe/frame_analysis.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace velmora::probe {

// A moment: when, in milliseconds from the launch, and the processor time the program's
// processes had used by then.
struct Moment {
    double at_ms = 0;
    double processor_ms = 0;
};

struct WatchSummary {
    std::optional<double> first_frame_ms; // the first frame that is not the desktop
    std::optional<FrameClass> first_frame;
    std::optional<Moment> content;
    std::optional<Moment> settled; // the first content frame close to the last frame seen
    // The last frame that changed a pixel, when it has content: from then on the picture stayed
    // exactly as it was. A pulsing "checking" dot changes pixels, so the page's statuses were
    // all final by then.
    std::optional<Moment> still;
    std::set<std::uint32_t> flat_colours;
    std::size_t frames = 0;
};

class FrameWatch {
public:
    // `desktop` is what the window's area showed before the window came.
    explicit FrameWatch(Frame desktop) : m_desktop(std::move(desktop)) {}

    // Takes a captured frame; frames equal to the previous one are ignored.
    void observe(const Frame& frame, Moment moment);

    bool content_seen() const { return m_content_seen; }
    // How long the picture has stayed close to what it was, at `now_ms`.
    double quiet_ms(double now_ms) const { return now_ms - m_quiet_since_ms; }
    // Whether the frame just observed was new (to write it out).
    bool last_was_new() const { return m_last_was_new; }
    std::size_t count() const { return m_seen.size(); }

    WatchSummary summary() const;

private:
    struct Seen {
        Moment moment;
        FrameClass kind;
        BlockPicture picture;
    };

    Frame m_desktop;
    Frame m_last;
    std::vector<Seen> m_seen;
    bool m_content_seen = false;
    bool m_last_was_new = false;
    // The picture the quiet time is measured against, and since when it has held.
    BlockPicture m_quiet_picture;
    double m_quiet_since_ms = 0;
};

} // namespace velmora::probe
