/*
 * Turns a short key into a full web address by finding its row in a fixed table and joining that
 * site's origin to the row's path.
 */
#include "src/service/links.h"

#include "core/version.h"

#include <algorithm>
#include <array>

namespace velmora {
namespace {

// Each path must start with "/", since origin_of strips every slash from the origin's end.
constexpr std::array kLinks{
    Link{"website", LinkSite::website, "/"},
    Link{"download", LinkSite::website, "/download/"},
    Link{"engine", LinkSite::website, "/engine/"},
    Link{"zerith", LinkSite::website, "/zerith/"},
    Link{"hub", LinkSite::website, "/hub/"},
    Link{"changelog", LinkSite::website, "/changelog/"},
    Link{"legal", LinkSite::website, "/legal/"},
    Link{"account", LinkSite::account, "/"},
};

// The configured origin without a trailing "/", so an origin written either way gives one "/"
// before the path.
std::string_view origin_of(LinkSite site) {
    std::string_view origin = site == LinkSite::website ? kSiteUrl : kAccountUrl;
    while (origin.ends_with('/'))
        origin.remove_suffix(1);
    return origin;
}

} // namespace

// The span views a table with static storage, so it never dangles.
std::span<const Link> links() {
    return kLinks;
}

std::optional<std::string> link_address(std::string_view key) {
    // The first match wins, so a later row repeating a key would never be reached.
    auto found = std::ranges::find(kLinks, key, &Link::key);
    if (found == kLinks.end())
        return std::nullopt;
    std::string address(origin_of(found->site));
    address += found->path;
    return address;
}

} // namespace velmora
