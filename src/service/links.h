#pragma once

// The maker's web pages that the page may open, each named by a short key. The two site origins
// are fixed when the launcher is built (VELMORA_SITE_URL and VELMORA_ACCOUNT_URL).

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

enum class LinkSite { website, account };

struct Link {
    std::string_view key;
    LinkSite site;
    std::string_view path;
};

// Every key, in the order they are looked up.
std::span<const Link> links();

// The full https address of `key`, compared byte for byte; none for a key outside the table.
std::optional<std::string> link_address(std::string_view key);

} // namespace velmora
