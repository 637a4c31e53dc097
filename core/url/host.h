#pragma once

// The host of a special URL: domain, IPv4 address (in every form the URL Standard accepts, such
// as 0x7f.1) or bracketed IPv6 address, in its serialized form.

#include <optional>
#include <string>
#include <string_view>

namespace velmora::url {

// Parses the text between "//" (or the user information) and the port. Nothing on failure.
std::optional<std::string> parse_host(std::string_view input);

} // namespace velmora::url
