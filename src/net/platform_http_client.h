#pragma once

// The platform's own client (http_client_curl.cpp, http_client_winhttp.cpp), which
// make_http_client wraps.

#include "src/net/http_client.h"

#include <memory>

namespace velmora {

std::unique_ptr<HttpClient> make_platform_http_client(HttpClientSettings settings);

} // namespace velmora
