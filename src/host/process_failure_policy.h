#pragma once

// What the window does when one of the web engine's processes fails. The page's renderer may
// exit (a crash, or the system ending it) and then a reload brings the page back in a new one;
// a renderer that is only busy is reported as unresponsive every few seconds until it answers
// again, and is waited for; the browser process exiting takes the view with it, which is built
// anew. Only exits that keep repeating within a short time end the launcher, since reloading
// again would only loop. Helper processes (GPU, utilities) restart by themselves.

#include <chrono>
#include <deque>

namespace velmora {

enum class EngineFailure {
    renderer_exited,
    renderer_unresponsive,
    browser_exited,
    helper_exited,
};

enum class FailureResponse {
    ignore,        // nothing to do: a helper restarts, or the page is waited for
    reload,        // reload the page in a new renderer
    recreate_view, // close the view and create the environment and view again
    ask_user,      // the page has hung for long: offer to reload it (never end the launcher)
    give_up,       // the page keeps failing: tell the user and close the launcher
};

class ProcessFailurePolicy {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int exits_to_give_up = 3;                               // exits within...
        Clock::duration exit_window = std::chrono::seconds(60); // ...this time end the launcher
        Clock::duration hang_before_asking = std::chrono::seconds(30);
        // Unresponsive reports further apart than this belong to different hangs.
        Clock::duration hang_report_gap = std::chrono::seconds(15);
    };

    ProcessFailurePolicy() = default;
    explicit ProcessFailurePolicy(Limits limits) : m_limits(limits) {}

    FailureResponse on_failure(EngineFailure failure, Clock::time_point now);

private:
    FailureResponse on_exit(FailureResponse recovery, Clock::time_point now);
    FailureResponse on_unresponsive(Clock::time_point now);

    Limits m_limits;
    std::deque<Clock::time_point> m_recent_exits;
    bool m_hanging = false;
    Clock::time_point m_hang_since;
    Clock::time_point m_last_hang_report;
    Clock::time_point m_last_asked;
    bool m_asked = false;
};

} // namespace velmora
