// The HTTP client on Windows: WinHTTP in asynchronous mode, with Secure Channel and the Windows
// certificate store. One session per proxy route (no proxy, or one proxy with its credentials,
// chosen by our own rules, never by the Windows proxy settings) serves every request on that
// route, so WinHTTP's pool keeps connections, and the TLS sessions on them, between requests.
// Time limits are set on each request. Every wait goes through a WinHttpAsyncRequest, which ends
// it when the request is cancelled or its limit passes.

#include "core/system/os_error.h"
#include "core/text/utf.h"
#include "core/text/utf_win.h"
#include "src/net/http_client.h"
#include "src/net/platform_http_client.h"
#include "src/net/proxy.h"
#include "src/net/winhttp_async_request.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <windows.h>
#include <winhttp.h>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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

std::wstring scheme_of(const std::wstring& url) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts))
        return L"";
    return std::wstring(parts.lpszScheme, parts.dwSchemeLength);
}

using SharedSession = std::shared_ptr<const InternetHandle>;

// The client's sessions, one per proxy route, opened on first use and kept for the client's
// life. WinHTTP handles may be used from any thread; the map has a mutex of its own. Each
// request holds its session, so a session outlives the requests on it.
class SessionsByRoute {
public:
    explicit SessionsByRoute(std::wstring user_agent) : m_user_agent(std::move(user_agent)) {}

    std::expected<SharedSession, HttpError> session_for(const std::optional<NamedProxy>& proxy) {
        const std::string route =
            proxy ? proxy->host_port + "\n" + proxy->user + "\n" + proxy->password : "";
        const std::scoped_lock lock(m_mutex);
        if (const auto found = m_sessions.find(route); found != m_sessions.end())
            return found->second;
        auto opened = open(proxy);
        if (!opened)
            return std::unexpected(opened.error());
        m_sessions.emplace(route, *opened);
        return *opened;
    }

private:
    std::expected<SharedSession, HttpError> open(const std::optional<NamedProxy>& proxy) const {
        InternetHandle session;
        if (proxy) {
            const std::wstring named = utf8_to_wide(proxy->host_port);
            session = InternetHandle(WinHttpOpen(m_user_agent.c_str(),
                                                 WINHTTP_ACCESS_TYPE_NAMED_PROXY, named.c_str(),
                                                 WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
        } else {
            session = InternetHandle(WinHttpOpen(m_user_agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                                 WINHTTP_FLAG_ASYNC));
        }
        if (!session)
            return std::unexpected(last_error(HttpErrorKind::no_answer));
        // HTTP/2 where this Windows has it (ALPN picks it when the server offers it); older
        // versions refuse the option and speak HTTP/1.1, which is as good for us.
        DWORD protocols = WINHTTP_PROTOCOL_FLAG_HTTP2;
        WinHttpSetOption(session.handle, WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &protocols,
                         sizeof protocols);
        return std::make_shared<const InternetHandle>(std::move(session));
    }

    std::wstring m_user_agent;
    std::mutex m_mutex;
    std::map<std::string, SharedSession> m_sessions;
};

class WinHttpResponse final : public HttpResponse {
public:
    explicit WinHttpResponse(const CancelFlag* cancel) : m_async(cancel) {}

    std::optional<HttpError> start(const HttpRequest& request, const EnvironmentLookup& environment,
                                   SessionsByRoute& sessions) {
        const auto started = Clock::now();
        if (request.timeout)
            m_deadline = started + *request.timeout;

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

        const std::optional<Proxy> proxy = choose_proxy(environment, request.url);
        std::optional<NamedProxy> named;
        if (proxy) {
            // WinHTTP speaks only HTTP to a proxy: a SOCKS or TLS proxy would get requests it
            // cannot understand, and whatever answered could not be trusted.
            named = named_http_proxy(*proxy);
            if (!named)
                return HttpError{HttpErrorKind::no_answer,
                                 "the proxy's scheme cannot be used on windows"};
        }
        auto session = sessions.session_for(named);
        if (!session)
            return session.error();
        m_session = std::move(*session);
        if (auto failed = open_handles(host, parts.nPort, target, secure))
            return failed;
        if (auto failed = set_request_options(request, named))
            return failed;

        std::optional<Clock::time_point> answer_deadline = m_deadline;
        if (request.answer_wait)
            answer_deadline = earliest(started + *request.answer_wait, m_deadline);
        if (auto failed = exchange(started, answer_deadline))
            return failed;
        // A proxy that wants credentials the first request did not carry gets them once more,
        // the way WinHTTP asks for (the credentials were offered up front already).
        if (m_status == HTTP_STATUS_PROXY_AUTH_REQ && named && !named->user.empty()) {
            if (auto failed = offer_proxy_credentials(*named))
                return failed;
            if (auto failed = exchange(started, answer_deadline))
                return failed;
        }
        // Only the proxy answers 407 to a request through its tunnel: as with any proxy that lets
        // nothing through, the server was not reached (curl says the same).
        if (m_status == HTTP_STATUS_PROXY_AUTH_REQ && named)
            return HttpError{HttpErrorKind::no_answer, "the proxy wants other credentials"};
        if (const auto length = header("Content-Length"))
            m_announced_length = std::strtoull(length->c_str(), nullptr, 10);
        // WinHTTP hands back a redirect it did not follow instead of failing: the last of too
        // many, or one that would leave https.
        if (is_followed_redirect(m_status) && header("Location"))
            return HttpError{HttpErrorKind::no_answer, "a redirect was not followed"};
        if (secure && answered_over_plain_http())
            return HttpError{HttpErrorKind::no_answer, "a redirect left https"};
        return std::nullopt;
    }

    int status() const override { return m_status; }

    std::optional<std::string> header(std::string_view name) const override {
        const std::wstring wide = utf8_to_wide(name);
        auto value = query_header(m_async.handle(), WINHTTP_QUERY_CUSTOM, wide.c_str());
        if (!value)
            return std::nullopt;
        return wide_to_utf8(*value);
    }

    std::expected<std::optional<std::string_view>, HttpError>
    next_piece(milliseconds wait) override {
        if (!m_async.handle())
            return std::unexpected(HttpError{HttpErrorKind::transfer, "the request has ended"});
        if (m_deadline)
            wait = std::min(wait, left());
        if (wait <= milliseconds(0))
            return std::unexpected(HttpError{HttpErrorKind::timed_out, "no data arrived in time"});
        // Timeouts set on the request reach its open connection too (an option set now would
        // only apply to the next connection).
        const int receive = timeout_value(wait);
        if (!WinHttpSetTimeouts(m_async.handle(), receive, receive, receive, receive))
            return std::unexpected(last_error(HttpErrorKind::transfer));
        // Waits for whatever has arrived; a read of more than that could wait for the rest.
        const auto deadline = Clock::now() + wait;
        const auto until_deadline = WinHttpAsyncRequest::until(deadline);
        auto available = call(until_deadline, HttpErrorKind::transfer, [](HINTERNET handle) {
            return WinHttpQueryDataAvailable(handle, nullptr);
        });
        if (!available)
            return std::unexpected(available.error());
        DWORD got = 0;
        const std::span<char> buffer = m_async.read_buffer();
        if (*available > 0) {
            const auto size = static_cast<DWORD>(std::min<std::size_t>(*available, buffer.size()));
            auto read = call(until_deadline, HttpErrorKind::transfer, [&](HINTERNET handle) {
                return WinHttpReadData(handle, buffer.data(), size, nullptr);
            });
            if (!read)
                return std::unexpected(read.error());
            got = *read;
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
        return std::string_view(buffer.data(), got);
    }

private:
    milliseconds left() const {
        return std::chrono::duration_cast<milliseconds>(*m_deadline - Clock::now());
    }

    static std::optional<Clock::time_point> earliest(Clock::time_point limit,
                                                     std::optional<Clock::time_point> other) {
        return other ? std::min(limit, *other) : limit;
    }

    std::optional<HttpError> open_handles(const std::wstring& host, INTERNET_PORT port,
                                          const std::wstring& target, bool secure) {
        m_connection = InternetHandle(WinHttpConnect(m_session->handle, host.c_str(), port, 0));
        if (!m_connection)
            return last_error(HttpErrorKind::no_answer);
        HINTERNET request = WinHttpOpenRequest(m_connection.handle, L"GET", target.c_str(), nullptr,
                                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                               secure ? WINHTTP_FLAG_SECURE : 0);
        if (!request || !m_async.attach(request))
            return last_error(HttpErrorKind::no_answer);

        // Our own waits bound everything; these are WinHTTP's limits inside them, for this
        // request alone (the session is shared).
        const int connect = static_cast<int>(milliseconds(kConnectTimeout).count());
        const int whole = m_deadline ? timeout_value(left()) : -1; // -1: no limit
        if (!WinHttpSetTimeouts(m_async.handle(), whole,
                                m_deadline ? std::min(connect, whole) : connect, whole, whole))
            return last_error(HttpErrorKind::no_answer);
        return std::nullopt;
    }

    std::optional<HttpError> set_request_options(const HttpRequest& request,
                                                 const std::optional<NamedProxy>& proxy) {
        // Redirects are followed, but never from https to plain http (checked again once the
        // answer is in, in case a WinHTTP ignores the policy).
        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
        DWORD redirects = static_cast<DWORD>(kMaxRedirects);
        // The receive timeout alone does not bound the wait for the answer's headers; without a
        // limit of its own WinHTTP would give up after 90 s.
        DWORD response_wait = INFINITE;
        if (request.answer_wait)
            response_wait = static_cast<DWORD>(timeout_value(*request.answer_wait));
        if (request.timeout)
            response_wait = std::min(response_wait, static_cast<DWORD>(timeout_value(left())));
        if (!WinHttpSetOption(m_async.handle(), WINHTTP_OPTION_REDIRECT_POLICY, &policy,
                              sizeof policy) ||
            !WinHttpSetOption(m_async.handle(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS,
                              &redirects, sizeof redirects) ||
            !WinHttpSetOption(m_async.handle(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                              &response_wait, sizeof response_wait))
            return last_error(HttpErrorKind::no_answer);

        if (proxy && !proxy->user.empty())
            if (auto failed = offer_proxy_credentials(*proxy))
                return failed;

        std::wstring headers = L"Accept: */*\r\n";
        for (const auto& [name, value] : request.headers)
            headers += utf8_to_wide(name) + L": " + utf8_to_wide(value) + L"\r\n";
        if (!WinHttpAddRequestHeaders(m_async.handle(), headers.c_str(), static_cast<DWORD>(-1),
                                      WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
            return last_error(HttpErrorKind::no_answer);
        return std::nullopt;
    }

    // The proxy's user name and password, for Basic authentication (which sends them only to the
    // proxy, before the tunnel to the bucket is opened).
    std::optional<HttpError> offer_proxy_credentials(const NamedProxy& proxy) {
        const std::wstring user = utf8_to_wide(proxy.user);
        const std::wstring password = utf8_to_wide(proxy.password);
        if (!WinHttpSetCredentials(m_async.handle(), WINHTTP_AUTH_TARGET_PROXY,
                                   WINHTTP_AUTH_SCHEME_BASIC, user.c_str(), password.c_str(),
                                   nullptr))
            return last_error(HttpErrorKind::no_answer);
        return std::nullopt;
    }

    // Sends the request and waits for the answer's headers; sets m_status.
    std::optional<HttpError> exchange(Clock::time_point started,
                                      std::optional<Clock::time_point> answer_deadline) {
        // Connecting, the proxy's tunnel and the TLS handshake happen in the send: together they
        // get the connect limit (WinHTTP's own connect timeout leaves the handshake out).
        const DWORD_PTR context = m_async.context();
        // Some WinHTTPs wait for the answer in the send already: the answer's limit takes over
        // once the request is out.
        const WinHttpAsyncRequest::Deadlines sending{
            earliest(started + kConnectTimeout, m_deadline), answer_deadline};
        auto sent = call(sending, HttpErrorKind::no_answer, [context](HINTERNET handle) {
            return WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                      WINHTTP_NO_REQUEST_DATA, 0, 0, context);
        });
        if (!sent)
            return sent.error();
        auto answered =
            call(WinHttpAsyncRequest::until(answer_deadline), HttpErrorKind::no_answer,
                 [](HINTERNET handle) { return WinHttpReceiveResponse(handle, nullptr); });
        if (!answered)
            return answered.error();
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(
                m_async.handle(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            return last_error(HttpErrorKind::no_answer);
        m_status = static_cast<int>(status);
        return std::nullopt;
    }

    // Starts one WinHTTP operation on the request and waits for it; its count on success. An
    // operation ended by a cancel or `deadline` is `cancelled` or `timed_out`, and the request is
    // closed from then on.
    template <typename Start>
    std::expected<DWORD, HttpError> call(const WinHttpAsyncRequest::Deadlines& deadlines,
                                         HttpErrorKind kind, Start&& start) {
        const auto result = m_async.run(deadlines, std::forward<Start>(start));
        switch (result.outcome) {
        case WinHttpAsyncRequest::Outcome::completed:
            return result.count;
        case WinHttpAsyncRequest::Outcome::cancelled:
            return std::unexpected(
                HttpError{HttpErrorKind::cancelled, "the request was cancelled"});
        case WinHttpAsyncRequest::Outcome::deadline:
            return std::unexpected(
                HttpError{HttpErrorKind::timed_out, "no answer arrived in time"});
        case WinHttpAsyncRequest::Outcome::failed:
            break;
        }
        SetLastError(result.error);
        return std::unexpected(last_error(kind));
    }

    // Whether the answer came from a plain http address (after redirects): a second line of
    // defence behind the redirect policy. When WinHTTP cannot say, the policy alone decides.
    bool answered_over_plain_http() const {
        DWORD size = 0;
        WinHttpQueryOption(m_async.handle(), WINHTTP_OPTION_URL, nullptr, &size);
        if (size == 0)
            return false;
        std::wstring url(size / sizeof(wchar_t) + 1, L'\0');
        if (!WinHttpQueryOption(m_async.handle(), WINHTTP_OPTION_URL, url.data(), &size))
            return false;
        std::wstring scheme = scheme_of(url.c_str());
        std::ranges::transform(scheme, scheme.begin(), [](wchar_t c) {
            return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
        });
        return scheme == L"http";
    }

    std::optional<Clock::time_point> m_deadline;
    SharedSession m_session;
    InternetHandle m_connection;
    int m_status = 0;
    std::optional<std::uint64_t> m_announced_length; // Content-Length, when the server sent one
    std::uint64_t m_received = 0;
    // Last: destroyed first, so the request closes before its connection and session.
    WinHttpAsyncRequest m_async;
};

class WinHttpClient final : public HttpClient {
public:
    explicit WinHttpClient(HttpClientSettings settings)
        : m_settings(std::move(settings)), m_sessions(utf8_to_wide(m_settings.user_agent)) {}

    std::expected<std::unique_ptr<HttpResponse>, HttpError>
    get(const HttpRequest& request) override {
        auto response = std::make_unique<WinHttpResponse>(request.cancel);
        if (auto failed = response->start(request, m_settings.environment, m_sessions))
            return std::unexpected(*failed);
        return response;
    }

private:
    HttpClientSettings m_settings;
    SessionsByRoute m_sessions;
};

} // namespace

std::unique_ptr<HttpClient> make_platform_http_client(HttpClientSettings settings) {
    return std::make_unique<WinHttpClient>(std::move(settings));
}

} // namespace velmora
