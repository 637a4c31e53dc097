#pragma once

// Which proxy a request goes through, decided from the environment alone, the same way on every
// platform (the Windows proxy settings are not read):
//   - https addresses use HTTPS_PROXY, http addresses HTTP_PROXY, both fall back to ALL_PROXY;
//   - each name is looked up in upper case first, then in lower case; empty values count as unset;
//   - HTTP_PROXY is ignored while REQUEST_METHOD is set: in a CGI program that variable can be
//     set by whoever sends the request (the "Proxy:" header), so it cannot be trusted;
//   - NO_PROXY lists hosts reached directly: "*", host names (which also cover their
//     sub-domains; a leading dot is optional), IP addresses and IPv4 ranges such as 10.0.0.0/8.
// Pure: no input or output beyond the lookup.

#include "core/system/environment.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct Proxy {
    std::string url;       // as configured, with "http://" added when no scheme was written
    std::string authority; // "host:port" (or just "host"), the form WinHTTP takes
    friend bool operator==(const Proxy&, const Proxy&) = default;
};

std::optional<Proxy> choose_proxy(const EnvironmentLookup& env, std::string_view request_url);

// A proxy as a client takes it that only speaks plain HTTP to its proxy (WinHTTP): "host:port"
// (curl's default port 1080 when none is written, so both clients reach the same place) and the
// user name and password of the address, percent-decoded (empty when none are written).
struct NamedProxy {
    std::string host_port;
    std::string user;
    std::string password;
    friend bool operator==(const NamedProxy&, const NamedProxy&) = default;
};

// The named form of `proxy`, or nullopt when its scheme is not "http" (socks4, socks5, https and
// the like): such a proxy must not be spoken to in HTTP.
std::optional<NamedProxy> named_http_proxy(const Proxy& proxy);

// Whether `host` (lower case, without port or brackets) is listed in a NO_PROXY value.
bool is_excluded_from_proxy(std::string_view no_proxy, std::string_view host);

} // namespace velmora
