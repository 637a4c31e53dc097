#include "src/host/call_dispatcher.h"

#include "src/host/page_call.h"

#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>
#include <utility>

namespace velmora {

std::shared_ptr<CallDispatcher> CallDispatcher::create(PrepareCommand prepare,
                                                       std::weak_ptr<WindowThread> window) {
    return std::make_shared<CallDispatcher>(std::move(prepare), std::move(window));
}

CallDispatcher::CallDispatcher(PrepareCommand prepare, std::weak_ptr<WindowThread> window)
    : m_prepare(std::move(prepare)), m_window(std::move(window)) {}

void CallDispatcher::submit(const nlohmann::json& message, Answer answer, AppHandle& app) {
    if (m_closed) {
        return;
    }
    auto call = read_page_call(message);
    if (!call) {
        answer(BridgeAnswer::rejected(std::move(call.error())));
        return;
    }
    auto prepared = m_prepare(call->command, call->args_json, app);
    if (!prepared) {
        answer(BridgeAnswer::rejected(std::move(prepared.error())));
        return;
    }
    run_on_worker(std::move(*prepared), std::move(answer));
}

// A detached thread per call: calls are few, and one still running when the window closes ends
// with the process. The thread keeps the dispatcher alive, so its answer always finds the queue.
void CallDispatcher::run_on_worker(PreparedCommand work, Answer answer) {
    try {
        std::thread([self = shared_from_this(), work = std::move(work), answer,
                     page_load = m_page_load]() mutable {
            auto result = run_guarded(work);
            self->queue([self, page_load, answer = std::move(answer), result = std::move(result)] {
                self->answer_if_current(page_load, answer, result);
            });
        }).detach();
    } catch (const std::system_error&) {
        answer(BridgeAnswer::rejected(std::string(kUnexpectedFailure)));
    }
}

void CallDispatcher::answer_if_current(std::uint64_t page_load, const Answer& answer,
                                       const BridgeAnswer& result) const {
    if (page_load == m_page_load) {
        answer(result);
    }
}

void CallDispatcher::page_load_started() {
    ++m_page_load;
}

void CallDispatcher::emit(std::string_view event, std::string payload_json) {
    queue([this, name = std::string(event), payload = std::move(payload_json)] {
        if (auto window = m_window.lock()) {
            window->deliver_event(name, payload);
        }
    });
}

void CallDispatcher::queue(std::function<void()> task) {
    bool was_empty = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed) {
            return; // the task goes with this worker
        }
        was_empty = m_pending.empty();
        m_pending.push_back(std::move(task));
    }
    // One wake per batch: run_pending() takes everything that waits.
    if (!was_empty) {
        return;
    }
    if (auto window = m_window.lock()) {
        window->wake();
    }
}

void CallDispatcher::run_pending() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_pending);
    }
    if (m_closed) {
        return;
    }
    for (const auto& task : tasks) {
        task();
    }
}

void CallDispatcher::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        dropped.swap(m_pending);
    }
    // Destroyed here, on the window's thread, where the hosts' answer handles may be released.
}

} // namespace velmora
