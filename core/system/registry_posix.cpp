#include "core/system/registry.h"

namespace velmora {
namespace {

// Linux and other POSIX systems keep no uninstall registry: every key is missing, so detection
// finds nothing and products installed by setup programs show as not installed.
class NoRegistry final : public Registry {
public:
    std::unique_ptr<RegistryKey> open(RegistryRoot, std::string_view) const override {
        return nullptr;
    }
};

} // namespace

const Registry& system_registry() {
    static const NoRegistry registry;
    return registry;
}

} // namespace velmora
