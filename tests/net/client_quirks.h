#pragma once

// Where the platform's HTTP client may differ from the others in how a failure ends, though not
// in whether it ends (client_quirks_posix.cpp, client_quirks_win.cpp).

namespace velmora::testing {

// Wine's WinHTTP (8) takes an interim "100 Continue" answer to a GET for an invalid server
// response and ends the request at once; libcurl and Windows skip it and wait for the final
// answer.
bool interim_answers_end_the_request();

// Whether a proxy that asks for credentials lets the client's tunnel through. Wine's WinHTTP (8)
// sends the CONNECT without the credentials set for the proxy and, answered 407, goes on to a TLS
// handshake with the proxy itself (12157); libcurl and Windows answer the 407 with them.
bool proxy_credentials_open_tunnels();

} // namespace velmora::testing
