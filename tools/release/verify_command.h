#pragma once

// velmora-release verify: what users' launchers would get from the bucket right now. Fetches the
// folder's latest.json and downloads its package with the launcher's own client and checks,
// into a temporary folder that is removed afterwards; installs nothing.

#include "tools/release/tool_command.h"

namespace velmora::release_tool {

extern const ToolCommand kVerifyCommand;

} // namespace velmora::release_tool
