#pragma once

// The launcher's one narrow HTTP interface: GET with headers, an optional limit on the whole
// exchange and on the wait for the answer, the status of the last answer after redirects, and the
// body in pieces, each awaited for a bounded time. A request may carry a cancel flag: every wait
// of the exchange (connecting, the TLS handshake, the answer, each piece) looks at it several
// times a second and ends with `cancelled` once it is set.
//
// Every client applies the same settings: connect timeout 15 s (TLS handshake included),
// redirects followed up to 10 in a row and only to https addresses (a redirect to anything else
// is `no_answer`), "User-Agent: VelmoraLauncher/{version}", "Accept: */*",
// no compression asked for or decoded (sizes and checksums apply to the bytes as sent),
// certificate and host-name verification on, and the proxy chosen by choose_proxy().
// Linux: libcurl with OpenSSL, trusting the system store or the file named by SSL_CERT_FILE.
// Windows: WinHTTP with Secure Channel and the Windows certificate store.

#include "core/failure.h"
#include "core/system/environment.h"
#include "src/net/cancel_flag.h"

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

inline constexpr std::chrono::seconds kConnectTimeout{15};
inline constexpr long kMaxRedirects = 10;
// How often a wait looks at a request's cancel flag: a cancel takes effect well within half a
// second.
inline constexpr std::chrono::milliseconds kCancelPollInterval{100};

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers; // besides the defaults
    // Covers connecting, the answer and reading the body; none means no limit.
    std::optional<std::chrono::milliseconds> timeout;
    // Limits the wait for the headers of the last answer (connecting, redirects and informational
    // answers included), so a server that never finishes its answer cannot hold the request;
    // none means no limit beyond `timeout`.
    std::optional<std::chrono::milliseconds> answer_wait = std::nullopt;
    // Set by another thread to abandon the request; none means the request cannot be cancelled.
    const CancelFlag* cancel = nullptr;
};

enum class HttpErrorKind {
    no_answer, // the request could not be built or sent, connection or TLS failed, too many
               // redirects
    timed_out, // the request's time limit, or the wait for a piece, ran out
    transfer,  // the body broke off (dropped connection, fewer bytes than announced)
    cancelled, // the request's cancel flag was set while it waited
};
// `text` is a lower-case technical description, for diagnostics; callers show their own sentence.
using HttpError = Failure<HttpErrorKind>;

// One answer whose headers have arrived. Not for use from two threads at once.
class HttpResponse {
public:
    virtual ~HttpResponse() = default;

    // The status of the last answer, after redirects.
    virtual int status() const = 0;
    // A header of the last answer (name without regard to case); absent when not sent.
    virtual std::optional<std::string> header(std::string_view name) const = 0;

    // Waits at most `wait` for the next piece of the body. A piece is never empty; nullopt means
    // the body has ended. The bytes stay valid until the next call. The request's cancel flag is
    // looked at throughout the wait.
    virtual std::expected<std::optional<std::string_view>, HttpError>
    next_piece(std::chrono::milliseconds wait) = 0;
};

// Whether an answer's status says the request succeeded: 200 to 299.
inline bool is_success_status(int status) {
    return status >= 200 && status <= 299;
}

// Safe for concurrent use: each request has its own connection state.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Sends a GET and returns once the headers of the last answer have arrived (any status).
    virtual std::expected<std::unique_ptr<HttpResponse>, HttpError>
    get(const HttpRequest& request) = 0;
};

struct HttpClientSettings {
    std::string user_agent; // "VelmoraLauncher/{version}"
    // Where the proxy variables (and SSL_CERT_FILE on Linux) are read, at each request.
    EnvironmentLookup environment = process_environment();
};

// "VelmoraLauncher/" followed by the launcher's version.
std::string launcher_user_agent();

// The platform's client (libcurl on Linux, WinHTTP on Windows), its requests to one route taking
// turns on one connection when they start together (route_sharing.h).
std::unique_ptr<HttpClient> make_http_client(HttpClientSettings settings);

} // namespace velmora
