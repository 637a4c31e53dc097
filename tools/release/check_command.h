#pragma once

// velmora-release check: validates a latest.json file exactly as the launcher validates the one
// it fetches, and prints the release it would see or the sentence it would show.

#include "tools/release/tool_command.h"

namespace velmora::release_tool {

extern const ToolCommand kCheckCommand;

} // namespace velmora::release_tool
