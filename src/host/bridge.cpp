#include "src/host/bridge.h"

namespace velmora {

BridgeAnswer run_guarded(const PreparedCommand& work) noexcept {
    try {
        return work();
    } catch (...) {
        // The one place where anything unforeseen becomes a sentence: a page call must never
        // hang or resolve to nothing.
    }
    try {
        return BridgeAnswer::rejected(std::string(kUnexpectedFailure));
    } catch (...) {
        return BridgeAnswer{};
    }
}

} // namespace velmora
