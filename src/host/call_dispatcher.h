#pragma once

// What every window host does with the page's calls and the service's events, beyond its engine's
// glue: a call is read, decoded by the service, run on a worker thread and answered on the
// window's thread; events are queued from any thread and delivered there in emission order. The
// host gives how to answer each call, and is the dispatcher's WindowThread: it delivers one event
// and wakes its window's thread, which then calls run_pending().
//
// Answers belong to the page load their call came from. A page numbers its calls afresh on every
// load, so an answer from before a reload could settle the new page's call with the same number:
// such answers are dropped, as is everything once the window has closed.

#include "src/host/app_handle.h"
#include "src/host/bridge.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace velmora {

// The host's side of the dispatcher: its engine's glue.
class WindowThread {
public:
    virtual ~WindowThread() = default;
    // Delivers one event to the page, on the window's thread.
    virtual void deliver_event(const std::string& name, const std::string& payload_json) = 0;
    // Asks the window's thread to call run_pending() soon. Called from any thread, and only when
    // something new waits; a wake that can no longer reach the window does nothing.
    virtual void wake() = 0;
};

class CallDispatcher : public std::enable_shared_from_this<CallDispatcher> {
public:
    // Answers one call on the window's thread. Called at most once; not called when the answer
    // no longer has a page to go to.
    using Answer = std::function<void(const BridgeAnswer&)>;

    // Workers outlive neither the dispatcher nor, through it, anything of the host: the host is
    // reached through a weak pointer, and a host that is gone is woken and delivered to no more.
    static std::shared_ptr<CallDispatcher> create(PrepareCommand prepare,
                                                  std::weak_ptr<WindowThread> window);

    // The window's thread. Reads the call in `message`, has the service decode it and runs the
    // work on a worker thread. A message that is not a call, and a call the service refuses, are
    // answered at once with the refusal.
    void submit(const nlohmann::json& message, Answer answer, AppHandle& app);

    // The window's thread: a new page load begins; answers to the calls of earlier loads are
    // dropped from now on.
    void page_load_started();

    // Any thread: queues an event for the page.
    void emit(std::string_view event, std::string payload_json);

    // The window's thread: delivers the answers and events that have arrived, in order.
    void run_pending();

    // The window's thread: the window is gone. Nothing is answered or delivered afterwards;
    // calls still running finish on their workers, and their answers are dropped.
    void close();

    CallDispatcher(PrepareCommand prepare, std::weak_ptr<WindowThread> window);

private:
    void run_on_worker(PreparedCommand work, Answer answer);
    void queue(std::function<void()> task);
    void answer_if_current(std::uint64_t page_load, const Answer& answer,
                           const BridgeAnswer& result) const;

    PrepareCommand m_prepare;
    std::weak_ptr<WindowThread> m_window;

    std::uint64_t m_page_load = 0; // the window's thread only
    std::atomic<bool> m_closed{false};

    std::mutex m_mutex; // guards the queue
    std::deque<std::function<void()>> m_pending;
};

} // namespace velmora
