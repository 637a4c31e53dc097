#include "src/host/page_policy.h"

namespace velmora {

bool is_page_address(std::string_view uri, std::string_view origin) {
    // The origin followed by a path, a query or a fragment; "app://localhost.evil/" and
    // "app://localhost@x/" are other hosts.
    if (!uri.starts_with(origin)) {
        return false;
    }
    auto rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

} // namespace velmora
