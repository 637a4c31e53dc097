/*
 * Writes a command's error message to context.err and returns the matching exit status, so a
 * caller can report and leave in one return statement. Only a wrong command line also gets the
 * synopsis and the pointer to help.
 */
#include "tools/release/tool_command.h"

namespace velmora::release_tool {

ExitStatus usage_error(ToolContext& context, const ToolCommand& command, std::string_view problem) {
    context.err << "velmora-release " << command.name << ": " << problem << "\n"
                << "usage: velmora-release " << command.synopsis << "\n"
                << "See 'velmora-release " << command.name << " --help'.\n";
    return ExitStatus::usage;
}

ExitStatus command_failed(ToolContext& context, const ToolCommand& command,
                          std::string_view problem) {
    context.err << "velmora-release " << command.name << ": " << problem << "\n";
    return ExitStatus::failed;
}

} // namespace velmora::release_tool
