#pragma once

// The launcher's start-up routine: everything main() does.

namespace velmora {

// Runs the launcher until its window closes; returns the process exit status.
int run(int argc, char** argv);

} // namespace velmora
