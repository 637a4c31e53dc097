#pragma once

// velmora-release: the publisher's tool. It makes and checks release manifests with the
// launcher's own rules and verifies what the release bucket serves. This is its whole command
// line: the command table, help and usage errors.

#include "tools/release/tool_context.h"

#include <span>
#include <string>

namespace velmora::release_tool {

// Runs the command named by arguments[0] (the program's name left out) and returns its exit
// status. Results go to context.out, failures and usage errors to context.err.
ExitStatus run_release_tool(std::span<const std::string> arguments, ToolContext& context);

} // namespace velmora::release_tool
