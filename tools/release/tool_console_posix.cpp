/*
 * Copies the arguments after the program's name as they are; the streams need no change here.
 */
#include "tools/release/tool_console.h"

namespace velmora::release_tool {

std::vector<std::string> console_arguments(int argc, char** argv) {
    // With an argc of 0 the range would start past its end, hence the test.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void use_binary_standard_streams() {}

} // namespace velmora::release_tool
