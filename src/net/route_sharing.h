#pragma once

// One connection for the requests of a route that start together. Each client keeps its
// connections between requests, but requests that start at the same time (the status checks
// of a start) would each open a connection and pay for a TCP connect, a proxy tunnel and a TLS
// handshake. A request to a route (scheme, host, port and proxy) that another request holds
// waits for it, briefly, and then goes out on the connection it leaves open.
//
// A request holds its route until its answer has been read to the end, failed or been given up;
// a given-up short answer (the body of a 404) is read to its end first, so that its connection
// stays open. An answer longer than kShortAnswer (a download) lets its route go as soon as its
// headers arrive: the requests after it open connections of their own. A request waits at most
// kRouteWait (and never more than half of its own limits; the wait comes out of them) and only
// as long as its cancel flag is not set; then it goes out without holding the route.

#include "src/net/http_client.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace velmora {

inline constexpr std::chrono::seconds kRouteWait{5};
inline constexpr std::uint64_t kShortAnswer = 64ULL * 1024;
// The longest a given-up short answer is read for; then its connection is closed instead.
inline constexpr std::chrono::seconds kFinishShortAnswerWait{1};

// `client` with its requests to one route taking turns, as above. `environment` is where the
// proxy variables are read, as the client reads them.
std::unique_ptr<HttpClient> share_routes(std::unique_ptr<HttpClient> client,
                                         EnvironmentLookup environment);

} // namespace velmora
