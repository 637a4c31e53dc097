#pragma once

// Runs velmora-release's commands in the test's own process, with its output captured, the way
// main() runs them: the same command table, options and exit statuses.

#include "src/net/cancel_flag.h"
#include "tools/release/release_tool.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::testing {

struct ToolRun {
    release_tool::ExitStatus status;
    std::string out;
    std::string err;
};

struct ToolSetting {
    EnvironmentLookup environment = process_environment();
    std::filesystem::path temp_root = std::filesystem::temp_directory_path();
    // What Ctrl+C would have set by the time a download starts.
    bool interrupted = false;
};

inline ToolRun run_tool(const std::vector<std::string>& arguments,
                        const ToolSetting& setting = {}) {
    std::ostringstream out;
    std::ostringstream err;
    CancelFlag interrupt{setting.interrupted};
    release_tool::ToolContext context{
        .out = out,
        .err = err,
        .environment = setting.environment,
        .temp_root = setting.temp_root,
        .catch_interrupt = [&]() -> const CancelFlag& { return interrupt; }};
    const auto status = release_tool::run_release_tool(arguments, context);
    return {status, out.str(), err.str()};
}

} // namespace velmora::testing
