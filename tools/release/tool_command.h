#pragma once

// One command of velmora-release: its name, how it is written, what it does, and the function
// that runs it. Every command writes its result on standard output and every failure on standard
// error, and ends with one of the documented exit statuses.

#include "tools/release/options.h"
#include "tools/release/tool_context.h"

#include <string_view>

namespace velmora::release_tool {

struct ToolCommand {
    std::string_view name;
    std::string_view synopsis;    // the command line after "velmora-release ", options included
    std::string_view description; // what it does, a few indented lines
    CommandSyntax syntax;
    ExitStatus (*run)(const ParsedOptions& options, ToolContext& context);
};

// Writes "velmora-release {command}: {problem}" and the command's usage line on standard error;
// returns ExitStatus::usage.
ExitStatus usage_error(ToolContext& context, const ToolCommand& command, std::string_view problem);

// Writes "velmora-release {command}: {problem}" on standard error; returns ExitStatus::failed.
ExitStatus command_failed(ToolContext& context, const ToolCommand& command,
                          std::string_view problem);

} // namespace velmora::release_tool
