#pragma once

// Ends a blocking WinHTTP call early. Synchronous WinHTTP has no cancel call and no limit that
// covers every wait (its connect timeout leaves out the TLS handshake; its send and receive
// timeouts are endless for downloads), but a call waiting on a request returns at once when
// another thread closes that request's handle. The watch is that other thread: while armed it
// looks several times a second at the request's cancel flag and at the deadline of the call in
// progress, and closes the handle when either says so. Windows only.

#include "src/net/cancel_flag.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <windows.h>
#include <winhttp.h>

namespace velmora {

class WinHttpRequestWatch {
public:
    using Clock = std::chrono::steady_clock;
    enum class Verdict { none, cancelled, deadline };

    // `cancel` may be null (the request cannot be cancelled); it must outlive the watch.
    explicit WinHttpRequestWatch(const CancelFlag* cancel);
    ~WinHttpRequestWatch();
    WinHttpRequestWatch(const WinHttpRequestWatch&) = delete;
    WinHttpRequestWatch& operator=(const WinHttpRequestWatch&) = delete;

    // Whether the request is cancelled already: the caller then makes no call at all.
    bool is_cancelled() const;

    // Watches `request` until disarm(): it is closed once the cancel flag is set or `deadline`
    // (none: no deadline) passes. Call right before the blocking call.
    void arm(HINTERNET request, std::optional<Clock::time_point> deadline);
    // Ends the watch, right after the blocking call. When the verdict is not `none`, the handle
    // has been closed here and the caller must forget it.
    Verdict disarm();

private:
    void run();

    const CancelFlag* m_cancel;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    HINTERNET m_armed = nullptr;
    std::optional<Clock::time_point> m_deadline;
    Verdict m_verdict = Verdict::none;
    std::thread m_thread; // last: it starts once everything above is set up
};

} // namespace velmora
