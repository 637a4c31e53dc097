#include "core/system/path_components.h"

namespace velmora {

bool starts_with_components(const std::filesystem::path& path,
                            const std::filesystem::path& folder) {
    auto inside = path.begin();
    for (const auto& component : folder) {
        if (inside == path.end() || *inside != component)
            return false;
        ++inside;
    }
    return true;
}

} // namespace velmora
