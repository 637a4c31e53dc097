#pragma once

// The help texts of velmora-release, built from the command table so they cannot drift from it.

#include "tools/release/tool_command.h"

#include <span>
#include <string>

namespace velmora::release_tool {

// The overview: every command's usage line and description, the exit statuses, and the bucket
// and platform this build checks against.
std::string tool_usage(std::span<const ToolCommand* const> commands);

// One command's usage line and description.
std::string command_usage(const ToolCommand& command);

} // namespace velmora::release_tool
