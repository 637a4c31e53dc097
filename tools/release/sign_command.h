#pragma once

// velmora-release sign: the signature of a manifest's exact bytes, in the signature file's form,
// written beside it as FILE.sig or printed.

#include "tools/release/tool_command.h"

namespace velmora::release_tool {

extern const ToolCommand kSignCommand;

} // namespace velmora::release_tool
