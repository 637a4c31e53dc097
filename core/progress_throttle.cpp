/*
 * Passes progress on to a sink, remembering the last send time.
 */
#include "core/progress_throttle.h"

namespace velmora {

ProgressThrottle::ProgressThrottle(ProgressSink& sink, std::string id, InstallPhase phase,
                                   Clock clock)
    : m_sink(sink), m_id(std::move(id)), m_phase(phase), m_clock(std::move(clock)) {}

void ProgressThrottle::report(std::uint64_t received, std::uint64_t total) {
    const auto now = m_clock();
    // After a send at 0 ms, 119 is dropped and 120 passes; a zero total is never held back.
    if (received < total && m_last_sent && now - *m_last_sent < kProgressInterval)
        return;
    m_last_sent = now;
    m_sink.report(InstallProgress{m_id, m_phase, received, total});
}

} // namespace velmora
