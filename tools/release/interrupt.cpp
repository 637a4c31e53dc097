#include "tools/release/interrupt.h"

#include <csignal>

namespace velmora::release_tool {
namespace {

// A lock-free atomic is one of the few things a signal handler may touch.
CancelFlag g_interrupted{false};
static_assert(CancelFlag::is_always_lock_free);

extern "C" void note_interrupt(int) {
    g_interrupted.store(true, std::memory_order_relaxed);
}

} // namespace

const CancelFlag& catch_interrupt() {
    static const bool installed = [] {
        std::signal(SIGINT, note_interrupt);
        return true;
    }();
    (void)installed;
    return g_interrupted;
}

} // namespace velmora::release_tool
