#pragma once

// What every command of the release tool works with: where it writes, the environment its HTTP
// client reads, where it may keep temporary files, and how Ctrl+C reaches a running download.
// main() fills it from the process; the suites fill it with their own streams and bucket.

#include "core/system/environment.h"
#include "src/net/cancel_flag.h"

#include <filesystem>
#include <functional>
#include <ostream>

namespace velmora::release_tool {

// The documented exit statuses of velmora-release.
enum class ExitStatus : int {
    success = 0,
    failed = 1,       // a check failed, or a file or the server could not be read
    usage = 2,        // the command line is wrong
    interrupted = 130 // Ctrl+C ended a download (the shells' status for SIGINT)
};

struct ToolContext {
    std::ostream& out; // results
    std::ostream& err; // failures, progress
    EnvironmentLookup environment = process_environment();
    // Where verify makes its temporary download folder.
    std::filesystem::path temp_root;
    // Called once a command has something to clean up: from then on Ctrl+C sets the returned
    // flag instead of ending the program at once.
    std::function<const CancelFlag&()> catch_interrupt;
};

} // namespace velmora::release_tool
