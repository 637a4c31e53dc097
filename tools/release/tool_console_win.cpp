/*
 * Takes the arguments from the process's wide command line instead of argv, and switches the
 * output streams to binary mode.
 */
#include "core/text/utf_win.h"
#include "tools/release/tool_console.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// The shell header needs the declarations of windows.h before it.
#include <shellapi.h>

namespace velmora::release_tool {

std::vector<std::string> console_arguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // A failed split looks to the caller like a command line without arguments.
    if (!wide)
        return arguments;
    for (int index = 1; index < count; ++index)
        arguments.push_back(wide_to_utf8(wide[index]));
    // The array and its strings are one allocation, freed by this single call.
    LocalFree(wide);
    return arguments;
}

void use_binary_standard_streams() {
    (void)_setmode(_fileno(stdout), _O_BINARY);
    (void)_setmode(_fileno(stderr), _O_BINARY);
}

} // namespace velmora::release_tool
