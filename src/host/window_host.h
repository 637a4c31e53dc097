#pragma once

// The window host: one native window showing the embedded page, the command bridge the page
// calls through, events from the service to the page, and the exit request. Each platform has its
// own host (host_gtk.cpp, host_webview2.cpp) behind this interface; the service above it knows
// nothing of the webview it runs in.

#include "core/failure.h"
#include "src/host/app_handle.h"
#include "src/host/bridge.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace velmora {

// How the main window is created. Everything not listed keeps the platform's default: resizable,
// native frame, visible and focused once the setup step has succeeded.
struct WindowConfig {
    std::string_view label;
    std::string_view title;
    std::string_view page; // path of the first page inside the embedded files
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    // The page's own background colour (0xRRGGBB). The window and the web view show it from
    // their first frame, so nothing of another colour flashes before the page paints.
    std::uint32_t background = 0x000000;
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .title = "Velmora Launcher",
    .page = "index.html",
    .width = 1200,
    .height = 760,
    .min_width = 960,
    .min_height = 620,
    .background = 0x000000, // the page's --bg (ui/src/styles/app.css)
};

// What the service gives the host.
struct HostServices {
    // Runs once on the window's thread after the main window exists and before it is shown. A
    // failure ends the launcher without showing the window; its text goes to standard error.
    std::function<Described<void>(AppHandle&)> setup;
    // Decodes one call from the page on the window's thread. A refusal reaches the page as the
    // call's failure; accepted work runs on a worker thread, never on the window's thread.
    PrepareCommand prepare;
};

enum class HostFailureKind {
    build, // the application could not be built (no display, no single-instance check)
    setup, // the window or the setup step failed
};
using HostFailure = Failure<HostFailureKind>;

// Runs the launcher's application until its main window closes or an exit is requested, and
// returns the exit status. A second copy hands its command line to the first, which brings its
// window forward, and returns 0 here. Must be called on the process's first thread.
std::expected<int, HostFailure> run_window_host(const WindowConfig& config, HostServices services,
                                                int argc, char** argv);

} // namespace velmora
