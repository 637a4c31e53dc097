#pragma once

// One WinHTTP request driven in asynchronous mode, so that every wait can end early. A
// synchronous WinHTTP call cannot be relied on to return when another thread closes its request
// (some WinHTTPs let it block until the server answers), and WinHTTP's own limits leave out the
// TLS handshake and a server that answers one byte at a time. Here each WinHTTP call only starts
// an operation; the calling thread then waits for its completion in short steps, looks at the
// cancel flag and the deadline between steps, and closes the request when either says so.
// Windows only.

#include "src/net/cancel_flag.h"

#include <chrono>
#include <optional>
#include <span>
#include <windows.h>
#include <winhttp.h>

namespace velmora {

class WinHttpAsyncRequest {
public:
    using Clock = std::chrono::steady_clock;
    enum class Outcome { completed, failed, cancelled, deadline };
    struct Result {
        Outcome outcome = Outcome::completed;
        DWORD error = 0; // failed: the WinHTTP error code
        DWORD count = 0; // completed: the bytes available (a query) or read (a read)
    };

    // `cancel` may be null (the request cannot be cancelled); it must outlive this object.
    explicit WinHttpAsyncRequest(const CancelFlag* cancel);
    ~WinHttpAsyncRequest();
    WinHttpAsyncRequest(const WinHttpAsyncRequest&) = delete;
    WinHttpAsyncRequest& operator=(const WinHttpAsyncRequest&) = delete;

    // Takes over `request`, opened in a session with WINHTTP_FLAG_ASYNC, and routes its
    // completions here. False when WinHTTP refuses (GetLastError says why).
    bool attach(HINTERNET request);
    // The request, or null once it has been closed (after a cancel or a deadline).
    HINTERNET handle() const { return m_handle; }
    // What WinHttpSendRequest must pass as its context, or it would replace ours.
    DWORD_PTR context() const { return reinterpret_cast<DWORD_PTR>(m_shared); }
    bool is_cancelled() const;

    // When an operation must end. Sending a request goes on to wait for the answer within the
    // same operation under some WinHTTPs: `after_sent` takes over once the request has gone out.
    struct Deadlines {
        std::optional<Clock::time_point> before_sent; // none: no deadline
        std::optional<Clock::time_point> after_sent;
    };
    static Deadlines until(std::optional<Clock::time_point> deadline) {
        return {deadline, deadline};
    }

    // Starts one operation with `start(handle())`, which returns what the WinHTTP call returned,
    // and waits until the operation completes, the request is cancelled or its deadline passes.
    // In the last two cases the request is closed.
    template <typename Start>
    Result run(const Deadlines& deadlines, Start&& start) {
        if (!m_handle)
            return {Outcome::failed, ERROR_INVALID_HANDLE, 0};
        if (is_cancelled()) {
            close();
            return {Outcome::cancelled, 0, 0};
        }
        expect_completion();
        if (!start(m_handle))
            return {Outcome::failed, GetLastError(), 0};
        return wait(deadlines);
    }

    // Where reads go. It belongs to the shared state, not to this object: a read abandoned on
    // cancel may still be filled after this object is gone.
    std::span<char> read_buffer();

private:
    struct Shared;
    static void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, void* info,
                                   DWORD length);

    void expect_completion();
    Result wait(const Deadlines& deadlines);
    void close();

    const CancelFlag* m_cancel;
    Shared* m_shared; // held by this object and, once attached, by WinHTTP until the handle closes
    HINTERNET m_handle = nullptr;
};

} // namespace velmora
