#pragma once

// The launcher's start-up routine: everything main() does.

namespace velmora {

// Runs the launcher until its window closes and returns the process exit status: 0 after the
// window was closed or when another copy was already running (which then shows its window).
// When the launcher cannot start, the reason goes to standard error, no window is shown and the
// status is 1.
int run(int argc, char** argv);

} // namespace velmora
