#include "src/net/winhttp_request_watch.h"

#include "src/net/http_client.h"

namespace velmora {

WinHttpRequestWatch::WinHttpRequestWatch(const CancelFlag* cancel)
    : m_cancel(cancel), m_thread([this] { run(); }) {}

WinHttpRequestWatch::~WinHttpRequestWatch() {
    m_stopping = true;
    m_thread.join();
}

bool WinHttpRequestWatch::is_cancelled() const {
    return m_cancel && m_cancel->load(std::memory_order_relaxed);
}

void WinHttpRequestWatch::arm(HINTERNET request, std::optional<Clock::time_point> deadline) {
    std::lock_guard lock(m_mutex);
    m_armed = request;
    m_deadline = deadline;
    m_verdict = Verdict::none;
}

WinHttpRequestWatch::Verdict WinHttpRequestWatch::disarm() {
    std::lock_guard lock(m_mutex);
    m_armed = nullptr;
    m_deadline.reset();
    return std::exchange(m_verdict, Verdict::none);
}

void WinHttpRequestWatch::run() {
    // A plain sleep between looks: timed condition waits proved unreliable with the MinGW
    // threads, and a tenth of a second is all the precision a cancel or a deadline needs.
    constexpr auto kLookInterval = kCancelPollInterval / 2;
    while (!m_stopping) {
        std::this_thread::sleep_for(kLookInterval);
        std::lock_guard lock(m_mutex);
        if (!m_armed)
            continue;
        Verdict verdict = Verdict::none;
        if (is_cancelled())
            verdict = Verdict::cancelled;
        else if (m_deadline && Clock::now() >= *m_deadline)
            verdict = Verdict::deadline;
        if (verdict != Verdict::none) {
            // Under the lock, so the owner never sees the handle half closed: its disarm()
            // waits, then learns that the handle is gone.
            WinHttpCloseHandle(std::exchange(m_armed, nullptr));
            m_verdict = verdict;
        }
    }
}

} // namespace velmora
