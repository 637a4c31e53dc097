#include "tools/frame_probe/frame_watch.h"

namespace velmora::probe {
namespace {

// A frame counts as the settled picture when this share of its blocks is within the tolerance
// of the last frame: text, cards and images in place, a pulsing dot or a changed label aside.
constexpr double kSettledShare = 0.98;
constexpr int kSettledTolerance = 12;

bool close_pictures(const BlockPicture& a, const BlockPicture& b) {
    return matching_share(a, b, kSettledTolerance) >= kSettledShare;
}

} // namespace

void FrameWatch::observe(const Frame& frame, Moment moment) {
    m_last_was_new = frame.pixels != m_last.pixels;
    if (!m_last_was_new) {
        return;
    }
    m_last = frame;
    Seen seen{moment, classify_frame(frame, m_desktop), block_picture(frame)};
    m_content_seen = m_content_seen || seen.kind.kind == FrameKind::content;
    if (!close_pictures(seen.picture, m_quiet_picture)) {
        m_quiet_picture = seen.picture;
        m_quiet_since_ms = moment.at_ms;
    }
    m_seen.push_back(std::move(seen));
}

WatchSummary FrameWatch::summary() const {
    WatchSummary summary;
    summary.frames = m_seen.size();
    for (const Seen& seen : m_seen) {
        if (seen.kind.kind == FrameKind::flat) {
            summary.flat_colours.insert(seen.kind.colour);
        }
        if (!summary.first_frame && seen.kind.kind != FrameKind::desktop) {
            summary.first_frame_ms = seen.moment.at_ms;
            summary.first_frame = seen.kind;
        }
        if (seen.kind.kind != FrameKind::content) {
            continue;
        }
        if (!summary.content) {
            summary.content = seen.moment;
        }
        if (!summary.settled && close_pictures(seen.picture, m_seen.back().picture)) {
            summary.settled = seen.moment;
        }
    }
    if (!m_seen.empty() && m_seen.back().kind.kind == FrameKind::content) {
        summary.still = m_seen.back().moment;
    }
    return summary;
}

} // namespace velmora::probe
