#include "src/net/route_sharing.h"

#include "core/text/ascii.h"
#include "src/net/proxy.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Which routes a request holds; shared by the client and its answers, which may outlive it.
class RouteTurns {
public:
    // Takes `route` once it is free; false when the deadline came or the request was cancelled
    // first (the request then goes out without it).
    bool take(const std::string& route, Clock::time_point deadline, const CancelFlag* cancel) {
        std::unique_lock lock(m_mutex);
        const auto cancelled = [cancel] {
            return cancel && cancel->load(std::memory_order_relaxed);
        };
        while (m_held.contains(route)) {
            if (cancelled() || Clock::now() >= deadline)
                return false;
            // The cancel flag is looked at as often as every other wait of a request does.
            m_freed.wait_until(lock, std::min(deadline, Clock::now() + kCancelPollInterval));
        }
        m_held.insert(route);
        return true;
    }

    void give_back(const std::string& route) {
        {
            std::lock_guard lock(m_mutex);
            m_held.erase(route);
        }
        m_freed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::set<std::string> m_held;
};

// A route held by one request, given back once.
class RouteHold {
public:
    RouteHold(std::shared_ptr<RouteTurns> turns, std::string route)
        : m_turns(std::move(turns)), m_route(std::move(route)) {}
    RouteHold(const RouteHold&) = delete;
    RouteHold& operator=(const RouteHold&) = delete;
    ~RouteHold() { give_back(); }

    bool held() const { return m_turns != nullptr; }
    void give_back() {
        if (auto turns = std::exchange(m_turns, nullptr))
            turns->give_back(m_route);
    }

private:
    std::shared_ptr<RouteTurns> m_turns;
    std::string m_route;
};

std::optional<std::uint64_t> announced_length(const HttpResponse& response) {
    const std::optional<std::string> text = response.header("content-length");
    std::uint64_t length = 0;
    if (!text || text->empty() ||
        std::from_chars(text->data(), text->data() + text->size(), length).ec != std::errc())
        return std::nullopt;
    return length;
}

class TurnTakingResponse final : public HttpResponse {
public:
    TurnTakingResponse(std::unique_ptr<HttpResponse> answer, std::unique_ptr<RouteHold> hold,
                       const CancelFlag* cancel)
        : m_answer(std::move(answer)), m_hold(std::move(hold)), m_cancel(cancel) {
        const std::optional<std::uint64_t> length = announced_length(*m_answer);
        if (!length || *length > kShortAnswer)
            m_hold->give_back();
    }
    TurnTakingResponse(const TurnTakingResponse&) = delete;
    TurnTakingResponse& operator=(const TurnTakingResponse&) = delete;

    // The answer closes before the route is given back, so that the next request finds its
    // connection free.
    ~TurnTakingResponse() override {
        finish_short_answer();
        m_answer.reset();
        m_hold->give_back();
    }

    int status() const override { return m_answer->status(); }
    std::optional<std::string> header(std::string_view name) const override {
        return m_answer->header(name);
    }

    std::expected<std::optional<std::string_view>, HttpError>
    next_piece(milliseconds wait) override {
        auto piece = m_answer->next_piece(wait);
        if (!piece || !*piece) {
            m_ended = true;
            m_hold->give_back();
        }
        return piece;
    }

private:
    // Reads the rest of a short answer the caller gave up while holding its route, so that its
    // connection stays open for the request waiting for it.
    void finish_short_answer() {
        if (m_ended || !m_hold->held() || (m_cancel && m_cancel->load()))
            return;
        const auto deadline = Clock::now() + kFinishShortAnswerWait;
        for (;;) {
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left <= milliseconds(0))
                return;
            auto piece = m_answer->next_piece(left);
            if (!piece || !*piece)
                return;
        }
    }

    std::unique_ptr<HttpResponse> m_answer;
    std::unique_ptr<RouteHold> m_hold;
    const CancelFlag* m_cancel;
    bool m_ended = false;
};

class TurnTakingClient final : public HttpClient {
public:
    TurnTakingClient(std::unique_ptr<HttpClient> client, EnvironmentLookup environment)
        : m_client(std::move(client)), m_environment(std::move(environment)) {}

    std::expected<std::unique_ptr<HttpResponse>, HttpError>
    get(const HttpRequest& request) override {
        const auto asked = Clock::now();
        const std::string route = route_of(request.url);
        auto hold = std::make_unique<RouteHold>(nullptr, route);
        if (m_turns->take(route, asked + longest_wait(request), request.cancel))
            hold = std::make_unique<RouteHold>(m_turns, route);
        const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - asked);
        auto answer = m_client->get(less_waited(request, waited));
        if (!answer)
            return std::unexpected(std::move(answer.error()));
        return std::make_unique<TurnTakingResponse>(std::move(*answer), std::move(hold),
                                                    request.cancel);
    }

private:
    // Scheme, host and port of the address and the proxy it goes through: the requests of one
    // route can share a connection.
    std::string route_of(const std::string& url) const {
        const std::size_t authority = url.find("://");
        const std::size_t path =
            authority == std::string::npos ? url.size() : url.find_first_of("/?#", authority + 3);
        const std::optional<Proxy> proxy = choose_proxy(m_environment, url);
        return ascii_lower(url.substr(0, path)) + " via " + (proxy ? proxy->url : "no proxy");
    }

    static milliseconds longest_wait(const HttpRequest& request) {
        milliseconds wait = kRouteWait;
        for (const auto& limit : {request.timeout, request.answer_wait})
            if (limit)
                wait = std::min(wait, *limit / 2);
        return wait;
    }

    // The request with the time it waited for its route taken out of its limits.
    static HttpRequest less_waited(const HttpRequest& request, milliseconds waited) {
        HttpRequest shortened = request;
        for (auto* limit : {&shortened.timeout, &shortened.answer_wait})
            if (*limit)
                **limit = std::max(milliseconds(1), **limit - waited);
        return shortened;
    }

    std::unique_ptr<HttpClient> m_client;
    EnvironmentLookup m_environment;
    std::shared_ptr<RouteTurns> m_turns = std::make_shared<RouteTurns>();
};

} // namespace

std::unique_ptr<HttpClient> share_routes(std::unique_ptr<HttpClient> client,
                                         EnvironmentLookup environment) {
    return std::make_unique<TurnTakingClient>(std::move(client), std::move(environment));
}

} // namespace velmora
