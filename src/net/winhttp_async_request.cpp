#include "src/net/winhttp_async_request.h"

#include "src/net/http_client.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora {

namespace {
constexpr std::size_t kReadBufferSize = 256 * 1024;
}

// What one operation's completion said, and the read buffer. WinHTTP calls back on threads of its
// own, possibly after the owner has given up on the request, so this lives until both the owner
// and WinHTTP (at WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) have let go of it.
struct WinHttpAsyncRequest::Shared {
    enum class State { waiting, completed, failed };

    std::mutex mutex;
    HANDLE signal = CreateEventW(nullptr, TRUE, FALSE, nullptr); // manual reset
    State state = State::waiting;
    bool request_sent = false;
    DWORD error = 0;
    DWORD count = 0;
    std::vector<char> buffer = std::vector<char>(kReadBufferSize);
    std::atomic<int> holders{1};

    ~Shared() {
        if (signal)
            CloseHandle(signal);
    }

    void reset() {
        std::lock_guard lock(mutex);
        state = State::waiting;
        request_sent = false;
        ResetEvent(signal);
    }

    void finish(State outcome, DWORD bytes, DWORD code) {
        std::lock_guard lock(mutex);
        state = outcome;
        count = bytes;
        error = code;
        SetEvent(signal);
    }

    void note_request_sent() {
        std::lock_guard lock(mutex);
        request_sent = true;
    }

    void release() {
        if (holders.fetch_sub(1) == 1)
            delete this;
    }
};

WinHttpAsyncRequest::WinHttpAsyncRequest(const CancelFlag* cancel)
    : m_cancel(cancel), m_shared(new Shared) {}

WinHttpAsyncRequest::~WinHttpAsyncRequest() {
    close();
    m_shared->release();
}

bool WinHttpAsyncRequest::attach(HINTERNET request) {
    m_handle = request;
    constexpr DWORD kNotifications = WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                     WINHTTP_CALLBACK_FLAG_HANDLES |
                                     WINHTTP_CALLBACK_FLAG_SEND_REQUEST;
    if (WinHttpSetStatusCallback(request, on_status, kNotifications, 0) ==
        WINHTTP_INVALID_STATUS_CALLBACK)
        return false;
    // WinHTTP's hold, given back when the handle closes.
    m_shared->holders.fetch_add(1);
    DWORD_PTR value = context();
    if (!WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &value, sizeof value)) {
        const DWORD error = GetLastError();
        m_shared->holders.fetch_sub(1);
        SetLastError(error);
        return false;
    }
    return true;
}

bool WinHttpAsyncRequest::is_cancelled() const {
    return m_cancel && m_cancel->load(std::memory_order_relaxed);
}

std::span<char> WinHttpAsyncRequest::read_buffer() {
    return m_shared->buffer;
}

void WinHttpAsyncRequest::expect_completion() {
    m_shared->reset();
}

WinHttpAsyncRequest::Result WinHttpAsyncRequest::wait(const Deadlines& deadlines) {
    // Short steps: the cancel flag is read at least this often, whatever the server does.
    constexpr DWORD kStepMs = static_cast<DWORD>(kCancelPollInterval.count() / 2);
    for (;;) {
        if (WaitForSingleObject(m_shared->signal, kStepMs) == WAIT_OBJECT_0) {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->state == Shared::State::completed)
                return {Outcome::completed, 0, m_shared->count};
            if (m_shared->state == Shared::State::failed)
                return {Outcome::failed, m_shared->error, 0};
        }
        std::optional<Clock::time_point> deadline = deadlines.before_sent;
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->request_sent)
                deadline = deadlines.after_sent;
        }
        if (is_cancelled()) {
            close();
            return {Outcome::cancelled, 0, 0};
        }
        if (deadline && Clock::now() >= *deadline) {
            close();
            return {Outcome::deadline, 0, 0};
        }
    }
}

void WinHttpAsyncRequest::close() {
    // Ends whatever operation is outstanding; its completion, if WinHTTP still sends one, goes to
    // the shared state, which stays until WinHTTP says the handle is closing.
    if (m_handle)
        WinHttpCloseHandle(std::exchange(m_handle, nullptr));
}

void CALLBACK WinHttpAsyncRequest::on_status(HINTERNET, DWORD_PTR context, DWORD status, void* info,
                                             DWORD length) {
    auto* shared = reinterpret_cast<Shared*>(context);
    if (!shared)
        return;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        shared->finish(Shared::State::completed, 0, 0);
        break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        shared->finish(Shared::State::completed, *static_cast<const DWORD*>(info), 0);
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        shared->finish(Shared::State::completed, length, 0);
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        shared->finish(Shared::State::failed, 0,
                       static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError);
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_SENT:
        shared->note_request_sent();
        break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        shared->release();
        break;
    default:
        break;
    }
}

} // namespace velmora
