#pragma once

// Processor time of a process and everything it started (a web view's web and network
// processes), read from /proc. Under a busy machine the wall clock of a start-up says more about
// the neighbours than about the program; the processor time it needed says less about them.

#include <sys/types.h>

namespace velmora::probe {

// User plus system time, in milliseconds, of `root` and all its living descendants; 0 when
// /proc cannot be read. Processes that already ended are not counted.
double tree_processor_ms(pid_t root);

} // namespace velmora::probe
