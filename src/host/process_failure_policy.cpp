/*
 * Picks the answer to an engine failure from the times of earlier ones. Exits and hangs are
 * tracked apart, except that a renderer or browser exit also ends the current hang. Time comes
 * only from the caller's now, which must not run backwards between calls.
 */
#include "src/host/process_failure_policy.h"

namespace velmora {

FailureResponse ProcessFailurePolicy::on_failure(EngineFailure failure, Clock::time_point now) {
    switch (failure) {
    case EngineFailure::renderer_exited:
        return on_exit(FailureResponse::reload, now);
    case EngineFailure::browser_exited:
        return on_exit(FailureResponse::recreate_view, now);
    case EngineFailure::renderer_unresponsive:
        return on_unresponsive(now);
    case EngineFailure::helper_exited:
        break;
    }
    return FailureResponse::ignore;
}

FailureResponse ProcessFailurePolicy::on_exit(FailureResponse recovery, Clock::time_point now) {
    m_hanging = false; // whatever hung is gone with the process
    // An exit exactly exit_window old no longer counts: by default, exits at 0, 20 and 59 s give
    // up, but at 0, 20 and 60 s they do not.
    while (!m_recent_exits.empty() && now - m_recent_exits.front() >= m_limits.exit_window) {
        m_recent_exits.pop_front();
    }
    m_recent_exits.push_back(now);
    if (static_cast<int>(m_recent_exits.size()) >= m_limits.exits_to_give_up) {
        return FailureResponse::give_up;
    }
    return recovery;
}

FailureResponse ProcessFailurePolicy::on_unresponsive(Clock::time_point now) {
    if (!m_hanging || now - m_last_hang_report > m_limits.hang_report_gap) {
        m_hanging = true;
        // Otherwise the new hang's wait would run from the previous hang's question.
        m_asked = false;
        m_hang_since = now;
    }
    m_last_hang_report = now;
    // Asked at most once per hang_before_asking, so a user who chose to wait is not asked again
    // at every report.
    const auto asked_from = m_asked ? m_last_asked : m_hang_since;
    // With default limits and reports every 5 s from 0, this asks at 30 s and again at 60 s.
    if (now - asked_from >= m_limits.hang_before_asking) {
        m_asked = true;
        m_last_asked = now;
        return FailureResponse::ask_user;
    }
    return FailureResponse::ignore;
}

} // namespace velmora
