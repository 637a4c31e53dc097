// The Windows build without the WebView2 SDK (the cross build): everything but the window is
// there, and the program says plainly that this build cannot show one.

#include "src/host/window_host.h"

namespace velmora {

std::expected<int, HostFailure> run_window_host(const WindowConfig& /*config*/,
                                                HostServices /*services*/, int /*argc*/,
                                                char** /*argv*/) {
    return std::unexpected(HostFailure{HostFailureKind::build,
                                       "this build has no window host (built without WebView2)"});
}

} // namespace velmora
