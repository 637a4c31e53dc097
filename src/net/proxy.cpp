#include "src/net/proxy.h"

#include "core/text/ascii.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace velmora {
namespace {

struct UrlParts {
    std::string scheme;
    std::string authority; // host[:port], without user information
    std::string host;      // lower case, IPv6 without brackets
};

// Just enough of a URL to route it: scheme, authority and host.
std::optional<UrlParts> split_url(std::string_view url) {
    const auto separator = url.find("://");
    if (separator == std::string_view::npos || separator == 0)
        return std::nullopt;
    UrlParts parts;
    parts.scheme = ascii_lower(url.substr(0, separator));
    std::string_view rest = url.substr(separator + 3);
    // Cutting here first keeps an "@" or ":" in a path or query from being taken for part of the
    // authority.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    parts.authority = std::string(rest);
    std::string_view host = rest;
    // The colons inside an IPv6 address do not start a port: "[::1]:8080" gives the host "::1",
    // while the authority keeps the brackets and the port.
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = host.substr(1, close - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty())
        return std::nullopt;
    parts.host = ascii_lower(host);
    return parts;
}

std::optional<Proxy> proxy_from_value(std::string_view value) {
    value = trim_ascii(value, kHttpWhiteSpace);
    if (value.empty())
        return std::nullopt;
    std::string url(value);
    if (url.find("://") == std::string::npos)
        url = "http://" + url;
    auto parts = split_url(url);
    if (!parts)
        return std::nullopt;
    return Proxy{url, parts->authority};
}

// The proxy named by the first of the two spellings that is set and usable.
std::optional<Proxy> proxy_from(const EnvironmentLookup& env, std::string_view upper,
                                std::string_view lower) {
    for (const std::string_view name : {upper, lower})
        if (auto value = non_empty(env, name))
            if (auto proxy = proxy_from_value(*value))
                return proxy;
    return std::nullopt;
}

std::optional<std::uint32_t> parse_ipv4(std::string_view text) {
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end == text.data() || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (part < 3) {
            if (!text.starts_with('.'))
                return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty())
        return std::nullopt;
    return address;
}

bool ipv4_range_contains(std::string_view range, std::uint32_t address) {
    const auto slash = range.find('/');
    const auto network = parse_ipv4(range.substr(0, slash));
    if (!network)
        return false;
    unsigned bits = 32;
    if (slash != std::string_view::npos) {
        const std::string_view length = range.substr(slash + 1);
        const auto [end, error] =
            std::from_chars(length.data(), length.data() + length.size(), bits);
        if (error != std::errc() || end != length.data() + length.size() || bits > 32)
            return false;
    }
    // Shifting a 32-bit value by 32 is undefined, so /0, which covers every address, gets its mask
    // without a shift.
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (address & mask) == (*network & mask);
}

bool domain_matches(std::string_view entry, std::string_view host) {
    if (entry.starts_with('.'))
        entry.remove_prefix(1);
    if (entry.empty())
        return false;
    if (host == entry)
        return true;
    return host.size() > entry.size() && host.ends_with(entry) &&
           host[host.size() - entry.size() - 1] == '.';
}

// "%XX" sequences decoded; anything else (a lone "%" included) kept as written.
std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = ascii_hex_value(text[i + 1]);
            const int low = ascii_hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// A "]" after the last colon means the colon belongs to an IPv6 address: "[::1]" has no port,
// "[::1]:3128" has one.
bool has_port(std::string_view authority) {
    const auto colon = authority.rfind(':');
    return colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos;
}

} // namespace

std::optional<NamedProxy> named_http_proxy(const Proxy& proxy) {
    const std::string_view url = proxy.url;
    const auto separator = url.find("://");
    if (separator == std::string_view::npos || ascii_lower(url.substr(0, separator)) != "http")
        return std::nullopt;
    std::string_view rest = url.substr(separator + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));

    NamedProxy named;
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        const std::string_view user_info = rest.substr(0, at);
        // The split comes before the decoding, so an encoded colon stays part of its field:
        // "a%3Ab:c:d" gives the user "a:b" and the password "c:d".
        const auto colon = user_info.find(':');
        named.user = percent_decoded(user_info.substr(0, colon));
        if (colon != std::string_view::npos)
            named.password = percent_decoded(user_info.substr(colon + 1));
        rest.remove_prefix(at + 1);
    }
    named.host_port = std::string(rest);
    if (!has_port(rest))
        named.host_port += ":1080";
    return named;
}

bool is_excluded_from_proxy(std::string_view no_proxy, std::string_view host) {
    // A fully qualified "example.com." must match an entry written as "example.com".
    while (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    const auto host_ipv4 = parse_ipv4(host);
    while (!no_proxy.empty()) {
        const auto comma = no_proxy.find(',');
        const std::string entry =
            ascii_lower(trim_ascii(no_proxy.substr(0, comma), kHttpWhiteSpace));
        no_proxy =
            comma == std::string_view::npos ? std::string_view{} : no_proxy.substr(comma + 1);
        if (entry.empty())
            continue;
        if (entry == "*")
            return true;
        std::string_view name = entry;
        if (name.starts_with('[') && name.ends_with(']'))
            name = name.substr(1, name.size() - 2);
        if (host_ipv4 && ipv4_range_contains(name, *host_ipv4))
            return true;
        if (name == host || domain_matches(name, host))
            return true;
    }
    return false;
}

std::optional<Proxy> choose_proxy(const EnvironmentLookup& env, std::string_view request_url) {
    const auto target = split_url(request_url);
    if (!target || (target->scheme != "http" && target->scheme != "https"))
        return std::nullopt;

    // The first name with a non-empty value decides alone: when NO_PROXY does not list the host,
    // no_proxy is not consulted.
    for (const std::string_view name : {"NO_PROXY", "no_proxy"})
        if (auto value = non_empty(env, name)) {
            if (is_excluded_from_proxy(*value, target->host))
                return std::nullopt;
            break;
        }

    std::optional<Proxy> chosen;
    if (target->scheme == "https")
        chosen = proxy_from(env, "HTTPS_PROXY", "https_proxy");
    else if (!env("REQUEST_METHOD"))
        chosen = proxy_from(env, "HTTP_PROXY", "http_proxy");
    // Also reached by an http request whose HTTP_PROXY was passed over because REQUEST_METHOD is
    // set.
    if (!chosen)
        chosen = proxy_from(env, "ALL_PROXY", "all_proxy");
    return chosen;
}

} // namespace velmora
