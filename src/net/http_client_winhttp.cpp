// The HTTP client on Windows: WinHTTP in synchronous mode, with Secure Channel and the Windows
// certificate store. Each request gets its own session, so its proxy (chosen by our own rules,
// never by the Windows proxy settings) and its time limits are its own.

#include "core/os_error.h"
#include "core/utf.h"
#include "src/net/http_client.h"
#include "src/net/proxy.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <windows.h>
#include <winhttp.h>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr DWORD kReadSize = 256 * 1024;

struct InternetHandle {
    HINTERNET handle = nullptr;
    InternetHandle() = default;
    explicit InternetHandle(HINTERNET h) : handle(h) {}
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    InternetHandle(InternetHandle&& other) noexcept
        : handle(std::exchange(other.handle, nullptr)) {}
    InternetHandle& operator=(InternetHandle&& other) noexcept {
        std::swap(handle, other.handle);
        return *this;
    }
    ~InternetHandle() {
        if (handle)
            WinHttpCloseHandle(handle);
    }
    explicit operator bool() const { return handle != nullptr; }
};

bool is_timeout(DWORD error) {
    return error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT;
}

HttpError last_error(HttpErrorKind kind) {
    const DWORD code = GetLastError();
    if (is_timeout(code))
        kind = HttpErrorKind::timed_out;
    return HttpError{kind, "winhttp error " + std::to_string(code)};
}

// A wait in milliseconds as WinHTTP takes it; 0 would mean no limit, so the least is 1.
int timeout_value(milliseconds wait) {
    return static_cast<int>(std::clamp<long long>(wait.count(), 1, 0x7FFFFFFF));
}

std::optional<std::wstring> query_header(HINTERNET request, DWORD info, const wchar_t* name) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, info, name, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return std::nullopt;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, info, name, value.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    value.resize(size / sizeof(wchar_t));
    return value;
}

bool is_followed_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

class WinHttpResponse final : public HttpResponse {
public:
    std::optional<HttpError> start(const HttpRequest& request, const HttpClientSettings& settings) {
        if (request.timeout)
            m_deadline = Clock::now() + *request.timeout;

        const std::wstring url = utf8_to_wide(request.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        parts.dwSchemeLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts))
            return last_error(HttpErrorKind::no_answer);
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
        target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (target.empty())
            target = L"/";
        const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

        const std::optional<Proxy> proxy = choose_proxy(settings.environment, request.url);
        const std::wstring agent = utf8_to_wide(settings.user_agent);
        if (proxy) {
            // WinHTTP takes a named proxy as "host:port".
            const std::wstring named = utf8_to_wide(proxy->authority);
            m_session = InternetHandle(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                                   named.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
        } else {
            m_session =
                InternetHandle(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        }
        if (!m_session)
            return last_error(HttpErrorKind::no_answer);

        const int connect = static_cast<int>(milliseconds(kConnectTimeout).count());
        const int whole = m_deadline ? timeout_value(left()) : -1; // -1: no limit
        if (!WinHttpSetTimeouts(m_session.handle, whole,
                                m_deadline ? std::min(connect, whole) : connect, whole, whole))
            return last_error(HttpErrorKind::no_answer);

        m_connection =
            InternetHandle(WinHttpConnect(m_session.handle, host.c_str(), parts.nPort, 0));
        if (!m_connection)
            return last_error(HttpErrorKind::no_answer);
        m_request = InternetHandle(WinHttpOpenRequest(
            m_connection.handle, L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
            WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
        if (!m_request)
            return last_error(HttpErrorKind::no_answer);

        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS;
        DWORD redirects = static_cast<DWORD>(kMaxRedirects);
        // Without a limit the wait for the answer is unbounded (WinHTTP's default is 90 s).
        DWORD response_wait = m_deadline ? static_cast<DWORD>(whole) : INFINITE;
        if (!WinHttpSetOption(m_request.handle, WINHTTP_OPTION_REDIRECT_POLICY, &policy,
                              sizeof policy) ||
            !WinHttpSetOption(m_request.handle, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS,
                              &redirects, sizeof redirects) ||
            // The receive timeout alone does not bound the wait for the answer's headers.
            !WinHttpSetOption(m_request.handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                              &response_wait, sizeof response_wait))
            return last_error(HttpErrorKind::no_answer);

        std::wstring headers = L"Accept: */*\r\n";
        for (const auto& [name, value] : request.headers)
            headers += utf8_to_wide(name) + L": " + utf8_to_wide(value) + L"\r\n";
        if (!WinHttpAddRequestHeaders(m_request.handle, headers.c_str(), static_cast<DWORD>(-1),
                                      WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            return last_error(HttpErrorKind::no_answer);

        if (!WinHttpSendRequest(m_request.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(m_request.handle, nullptr))
            return last_error(HttpErrorKind::no_answer);

        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(
                m_request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            return last_error(HttpErrorKind::no_answer);
        m_status = static_cast<int>(status);
        if (const auto length = header("Content-Length"))
            m_announced_length = std::strtoull(length->c_str(), nullptr, 10);
        // WinHTTP hands back the last redirect instead of failing when the limit is reached.
        if (is_followed_redirect(m_status) && header("Location"))
            return HttpError{HttpErrorKind::no_answer, "too many redirects"};
        return std::nullopt;
    }

    int status() const override { return m_status; }

    std::optional<std::string> header(std::string_view name) const override {
        const std::wstring wide = utf8_to_wide(name);
        auto value = query_header(m_request.handle, WINHTTP_QUERY_CUSTOM, wide.c_str());
        if (!value)
            return std::nullopt;
        return wide_to_utf8(*value);
    }

    std::expected<std::optional<std::string_view>, HttpError>
    next_piece(milliseconds wait) override {
        if (m_deadline)
            wait = std::min(wait, left());
        if (wait <= milliseconds(0))
            return std::unexpected(HttpError{HttpErrorKind::timed_out, "no data arrived in time"});
        // Timeouts set on the request reach its open connection too (an option set now would
        // only apply to the next connection).
        const int receive = timeout_value(wait);
        if (!WinHttpSetTimeouts(m_request.handle, receive, receive, receive, receive))
            return std::unexpected(last_error(HttpErrorKind::transfer));
        // Waits for whatever has arrived; a read of more than that could wait for the rest.
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(m_request.handle, &available))
            return std::unexpected(last_error(HttpErrorKind::transfer));
        DWORD got = 0;
        if (available > 0) {
            m_buffer.resize(kReadSize);
            if (!WinHttpReadData(m_request.handle, m_buffer.data(), std::min(available, kReadSize),
                                 &got))
                return std::unexpected(last_error(HttpErrorKind::transfer));
        }
        if (got == 0) {
            // A connection that closes early looks like the end of the body to WinHTTP.
            if (m_announced_length && m_received < *m_announced_length)
                return std::unexpected(
                    HttpError{HttpErrorKind::transfer,
                              "the connection closed before the whole body arrived"});
            return std::nullopt;
        }
        m_received += got;
        return std::string_view(m_buffer.data(), got);
    }

private:
    milliseconds left() const {
        return std::chrono::duration_cast<milliseconds>(*m_deadline - Clock::now());
    }

    std::optional<Clock::time_point> m_deadline;
    InternetHandle m_session;
    InternetHandle m_connection;
    InternetHandle m_request;
    int m_status = 0;
    std::optional<std::uint64_t> m_announced_length; // Content-Length, when the server sent one
    std::uint64_t m_received = 0;
    std::vector<char> m_buffer;
};

class WinHttpClient final : public HttpClient {
public:
    explicit WinHttpClient(HttpClientSettings settings) : m_settings(std::move(settings)) {}

    std::expected<std::unique_ptr<HttpResponse>, HttpError>
    get(const HttpRequest& request) override {
        auto response = std::make_unique<WinHttpResponse>();
        if (auto failed = response->start(request, m_settings))
            return std::unexpected(*failed);
        return response;
    }

private:
    HttpClientSettings m_settings;
};

} // namespace

std::unique_ptr<HttpClient> make_http_client(HttpClientSettings settings) {
    return std::make_unique<WinHttpClient>(std::move(settings));
}

} // namespace velmora
