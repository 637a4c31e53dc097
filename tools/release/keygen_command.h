#pragma once

// velmora-release keygen: a new release-signing key. The private half goes into a file only its
// owner can read; the public half is printed in the form the build setting takes.

#include "tools/release/tool_command.h"

namespace velmora::release_tool {

extern const ToolCommand kKeygenCommand;

} // namespace velmora::release_tool
