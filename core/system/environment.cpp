#include "core/system/environment.h"

namespace velmora {

std::optional<std::string> non_empty(const EnvironmentLookup& env, std::string_view name) {
    std::optional<std::string> value = env(name);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

} // namespace velmora
