#pragma once

// Absolute https URLs, parsed and serialized as the WHATWG URL Standard does for a special scheme,
// so that an address compares the way a browser would see it. Only what the launcher needs:
// the https scheme, and hosts that are ASCII after percent-decoding. Anything else is refused,
// which is safe because such an address can never name the release bucket.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::url {

struct Url {
    std::string scheme;                  // "https"
    std::string username;                // percent-encoded; empty when none
    std::string password;                // percent-encoded; empty when none
    std::string host;                    // lower-case domain, dotted IPv4, or IPv6 in brackets
    std::optional<std::uint16_t> port;   // absent for the default port 443
    std::vector<std::string> path;       // segments, percent-encoded, "." and ".." resolved
    std::optional<std::string> query;    // present even when empty ("?")
    std::optional<std::string> fragment; // present even when empty ("#")

    // The normalized text: "https://user:pass@host:port/a/b?query#fragment".
    std::string serialize() const;

    friend bool operator==(const Url&, const Url&) = default;
};

// Parses an absolute URL. Nothing for any failure: not a URL, another scheme, a host that is not
// ASCII after percent-decoding (or an "xn--" label, which would need IDNA decoding), or text
// that is not UTF-8.
std::optional<Url> parse_url(std::string_view input);

} // namespace velmora::url
