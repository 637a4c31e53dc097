#pragma once

// What the program gets from the console it runs in: its arguments as UTF-8, and standard
// streams that pass bytes through unchanged (a manifest redirected into a file must be the exact
// text that was validated). tool_console_posix.cpp / tool_console_win.cpp.

#include <string>
#include <vector>

namespace velmora::release_tool {

// The arguments after the program's name. On Windows they are read as UTF-16 from the process's
// command line, so names in any language arrive intact.
std::vector<std::string> console_arguments(int argc, char** argv);

// Makes standard output and standard error binary where the C library would translate line
// breaks (Windows). Does nothing elsewhere.
void use_binary_standard_streams();

} // namespace velmora::release_tool
