#pragma once

// Ctrl+C as a request to stop. Once caught, an interrupt no longer ends the program at once: it
// sets a flag that a running download looks at between pieces, so the download can delete its
// partial file and the command can remove its temporary folder before the program ends.

#include "src/net/cancel_flag.h"

namespace velmora::release_tool {

// Installs the handler (the first call) and returns the flag it sets. Standard C signal
// handling, the same on every platform: SIGINT is what Ctrl+C raises in a console on Windows
// too.
const CancelFlag& catch_interrupt();

} // namespace velmora::release_tool
