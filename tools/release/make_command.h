#pragma once

// velmora-release make: writes the latest.json of one package, measured from the file itself and
// validated by the launcher's own rules before it is printed.

#include "tools/release/tool_command.h"

namespace velmora::release_tool {

extern const ToolCommand kMakeCommand;

} // namespace velmora::release_tool
