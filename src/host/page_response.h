#pragma once

// What the window answers when the engine asks for a file of the page: the same status, body and
// headers on every host, whose glue only hands them to its engine.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

struct PageResponse {
    int status = 0;
    std::string_view reason; // "OK" or "Not Found"
    std::string body;
    // Content-Type first, then Content-Security-Policy, X-Content-Type-Options, Cache-Control.
    std::vector<std::pair<std::string_view, std::string>> headers;
};

// The response to a request for `address` (the full address, as the engine gives it) when the
// page is served from `origin`: the embedded file with status 200, its type, the page's content
// security policy, nosniff and its cache rule. Query and fragment are ignored; the bare origin
// and "/" mean the page. Anything else, another origin included, gets 404 with a short text that
// is never stored.
PageResponse page_response(std::string_view address, std::string_view origin);

} // namespace velmora
