// The HTTP client on Linux: libcurl (OpenSSL). Each request drives a multi handle of its own
// while it runs, so a body can be awaited piece by piece with a time limit and the caller can
// stop between pieces. The multi handles come from the client's connection pool, which keeps
// connections and TLS sessions for the requests that follow.

#include "core/text/ascii.h"
#include "src/net/curl_connection_pool.h"
#include "src/net/http_client.h"
#include "src/net/platform_http_client.h"
#include "src/net/proxy.h"

#include <algorithm>
#include <cstdlib>
#include <curl/curl.h>
#include <map>
#include <mutex>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bytes gathered before the transfer is paused until the caller takes them; keeps memory flat
// however fast the server sends.
constexpr std::size_t kMaxPending = 1 << 20;
constexpr long kReceiveBufferSize = 256L * 1024;

void initialise_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            std::abort();
    });
}

std::string_view trim(std::string_view text) {
    return trim_ascii(text, kHttpWhiteSpace);
}

bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

class CurlResponse final : public HttpResponse {
public:
    explicit CurlResponse(CurlConnectionPool::Lease lease)
        : m_lease(std::move(lease)), m_multi(m_lease.multi()) {}
    CurlResponse(const CurlResponse&) = delete;
    CurlResponse& operator=(const CurlResponse&) = delete;

    // A transfer that has not ended closes its connection here; a finished one leaves it in
    // the multi handle's cache for the next request. The lease goes back to the pool last.
    ~CurlResponse() override {
        if (m_multi && m_easy)
            curl_multi_remove_handle(m_multi, m_easy);
        if (m_easy)
            curl_easy_cleanup(m_easy);
        curl_slist_free_all(m_headers);
    }

    std::optional<HttpError> start(const HttpRequest& request, const HttpClientSettings& settings,
                                   CURLSH* share) {
        m_cancel = request.cancel;
        m_easy = curl_easy_init();
        if (!m_multi || !m_easy)
            return HttpError{HttpErrorKind::no_answer, "the transfer could not be set up"};
        m_error_text[0] = '\0';

        const std::optional<Proxy> proxy = choose_proxy(settings.environment, request.url);
        const std::optional<std::string> ca_file = non_empty(settings.environment, "SSL_CERT_FILE");

        m_headers = curl_slist_append(m_headers, "Accept: */*");
        for (const auto& [name, value] : request.headers) {
            std::string line = name;
            line.append(": ").append(value);
            m_headers = curl_slist_append(m_headers, line.c_str());
        }

        CURL* e = m_easy;
        bool ok = true;
        const auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, request.url.c_str());
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect never leaves TLS: the manifest carries the checksums, and a package that
        // came over plain HTTP could have been swapped on the way.
        set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, kMaxRedirects);
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(milliseconds(kConnectTimeout).count()));
        if (request.timeout)
            set(CURLOPT_TIMEOUT_MS,
                static_cast<long>(std::max<long long>(1, request.timeout->count())));
        set(CURLOPT_USERAGENT, settings.user_agent.c_str());
        set(CURLOPT_HTTPHEADER, m_headers);
        // Sizes and checksums are about the bytes as sent: never ask for or undo compression.
        set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (ca_file)
            set(CURLOPT_CAINFO, ca_file->c_str());
        // The proxy is ours to choose: an empty value stops libcurl from reading the
        // environment on its own, with rules that differ from ours.
        set(CURLOPT_PROXY, proxy ? proxy->url.c_str() : "");
        set(CURLOPT_NOPROXY, "");
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // HTTP/2 when the server offers it in the TLS handshake, HTTP/1.1 otherwise.
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        set(CURLOPT_SHARE, share);
        set(CURLOPT_BUFFERSIZE, kReceiveBufferSize);
        set(CURLOPT_ERRORBUFFER, m_error_text);
        set(CURLOPT_HEADERFUNCTION, &CurlResponse::on_header);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, &CurlResponse::on_body);
        set(CURLOPT_WRITEDATA, this);
        if (request.cancel) {
            set(CURLOPT_NOPROGRESS, 0L);
            set(CURLOPT_XFERINFOFUNCTION, &CurlResponse::on_progress);
            set(CURLOPT_XFERINFODATA, this);
        }
        if (!ok)
            return HttpError{HttpErrorKind::no_answer, "the request could not be built"};
        if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
            return HttpError{HttpErrorKind::no_answer, "the transfer could not be started"};

        // Curl enforces the request's own limits (connect, whole request); the wait for the
        // answer is bounded here, and so is each look at the cancel flag.
        const std::optional<Clock::time_point> answer_deadline =
            request.answer_wait ? std::optional(Clock::now() + *request.answer_wait) : std::nullopt;
        while (!m_headers_complete && !m_done) {
            if (is_cancelled())
                return cancelled_error();
            milliseconds wait = poll_interval();
            if (answer_deadline) {
                const auto left =
                    std::chrono::duration_cast<milliseconds>(*answer_deadline - Clock::now());
                if (left <= milliseconds(0))
                    return HttpError{HttpErrorKind::timed_out, "no answer arrived in time"};
                wait = std::min(wait, left);
            }
            if (auto failed = drive(wait))
                return failed;
        }
        if (m_done && m_result != CURLE_OK && !m_headers_complete)
            return failure(HttpErrorKind::no_answer);
        if (!m_headers_complete)
            return HttpError{HttpErrorKind::no_answer, "the server closed without answering"};
        return std::nullopt;
    }

    int status() const override { return static_cast<int>(m_status); }

    std::optional<std::string> header(std::string_view name) const override {
        const auto found = m_final_headers.find(ascii_lower(name));
        if (found == m_final_headers.end())
            return std::nullopt;
        return found->second;
    }

    std::expected<std::optional<std::string_view>, HttpError>
    next_piece(milliseconds wait) override {
        m_delivered.clear();
        const auto deadline = Clock::now() + wait;
        for (;;) {
            if (is_cancelled())
                return std::unexpected(cancelled_error());
            if (!m_pending.empty()) {
                std::swap(m_delivered, m_pending);
                return std::string_view(m_delivered);
            }
            if (m_done) {
                if (m_result != CURLE_OK)
                    return std::unexpected(failure(HttpErrorKind::transfer));
                return std::nullopt;
            }
            if (m_paused) {
                m_paused = false;
                // Resuming delivers what libcurl held back, possibly right here.
                curl_easy_pause(m_easy, CURLPAUSE_CONT);
                continue;
            }
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left <= milliseconds(0))
                return std::unexpected(
                    HttpError{HttpErrorKind::timed_out, "no data arrived in time"});
            if (auto failed = drive(std::min(left, poll_interval())))
                return std::unexpected(*failed);
        }
    }

private:
    bool is_cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    static HttpError cancelled_error() {
        return HttpError{HttpErrorKind::cancelled, "the request was cancelled"};
    }

    // The longest single wait on the socket: short enough to notice a cancel request in time.
    milliseconds poll_interval() const {
        return m_cancel ? kCancelPollInterval : milliseconds(1000);
    }

    // Also stops libcurl itself between its own steps (a TLS handshake, a slow answer) once the
    // request is cancelled.
    static int on_progress(void* self_pointer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<const CurlResponse*>(self_pointer)->is_cancelled() ? 1 : 0;
    }

    // Lets libcurl work, then waits up to `wait` for the socket.
    std::optional<HttpError> drive(milliseconds wait) {
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK)
            return HttpError{HttpErrorKind::transfer, "the transfer failed"};
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left))
            if (message->msg == CURLMSG_DONE) {
                m_done = true;
                m_result = message->data.result;
            }
        if (m_done) {
            release_connection();
            return std::nullopt;
        }
        if (!m_pending.empty() || m_headers_complete_now())
            return std::nullopt;
        if (curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(wait.count()), nullptr) !=
            CURLM_OK)
            return HttpError{HttpErrorKind::transfer, "waiting for the server failed"};
        return std::nullopt;
    }

    bool m_headers_complete_now() { return std::exchange(m_headers_just_completed, false); }

    // Once the transfer has ended, what is left to hand out is in our own buffers: the
    // connection goes back to the pool now, free for the next request (a manifest's signature
    // is asked for while the manifest's answer is still held).
    void release_connection() {
        curl_multi_remove_handle(m_multi, m_easy);
        m_multi = nullptr;
        m_lease = {};
    }

    HttpError failure(HttpErrorKind kind) const {
        std::string text = m_error_text[0] ? m_error_text : curl_easy_strerror(m_result);
        if (m_result == CURLE_OPERATION_TIMEDOUT)
            kind = HttpErrorKind::timed_out;
        if (m_result == CURLE_ABORTED_BY_CALLBACK)
            return cancelled_error();
        return HttpError{kind, ascii_lower(text)};
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count,
                                 void* self_pointer) {
        auto& self = *static_cast<CurlResponse*>(self_pointer);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            self.m_block_headers.clear();
        } else if (trim(line).empty()) {
            // The end of one answer's headers. Informational answers and redirects that libcurl
            // follows are not the last answer.
            long status = 0;
            curl_easy_getinfo(self.m_easy, CURLINFO_RESPONSE_CODE, &status);
            const bool followed =
                is_followed_redirect(status) && self.m_block_headers.contains("location");
            if (status >= 200 && !followed) {
                self.m_status = status;
                self.m_final_headers = self.m_block_headers;
                self.m_headers_complete = true;
                self.m_headers_just_completed = true;
            }
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            self.m_block_headers[ascii_lower(trim(line.substr(0, colon)))] =
                std::string(trim(line.substr(colon + 1)));
        }
        return size * count;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count,
                               void* self_pointer) {
        auto& self = *static_cast<CurlResponse*>(self_pointer);
        const std::size_t length = size * count;
        if (!self.m_pending.empty() && self.m_pending.size() + length > kMaxPending) {
            self.m_paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        self.m_pending.append(data, length);
        return length;
    }

    const CancelFlag* m_cancel = nullptr;
    CurlConnectionPool::Lease m_lease;
    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    char m_error_text[CURL_ERROR_SIZE] = {};
    std::map<std::string, std::string> m_block_headers;
    std::map<std::string, std::string> m_final_headers;
    long m_status = 0;
    bool m_headers_complete = false;
    bool m_headers_just_completed = false;
    bool m_done = false;
    bool m_paused = false;
    CURLcode m_result = CURLE_OK;
    std::string m_pending;
    std::string m_delivered;
};

std::shared_ptr<CurlConnectionPool> make_pool() {
    initialise_curl_once();
    return CurlConnectionPool::create();
}

class CurlClient final : public HttpClient {
public:
    explicit CurlClient(HttpClientSettings settings)
        : m_settings(std::move(settings)), m_pool(make_pool()) {}

    std::expected<std::unique_ptr<HttpResponse>, HttpError>
    get(const HttpRequest& request) override {
        if (!m_pool)
            return std::unexpected(
                HttpError{HttpErrorKind::no_answer, "the connection pool could not be set up"});
        auto response = std::make_unique<CurlResponse>(m_pool->borrow());
        if (auto failed = response->start(request, m_settings, m_pool->share()))
            return std::unexpected(*failed);
        return response;
    }

private:
    HttpClientSettings m_settings;
    std::shared_ptr<CurlConnectionPool> m_pool;
};

} // namespace

std::unique_ptr<HttpClient> make_platform_http_client(HttpClientSettings settings) {
    return std::make_unique<CurlClient>(std::move(settings));
}

} // namespace velmora
