/*
 * Gathers what the commands need from the process into one ToolContext, runs the tool on the
 * arguments and turns its status into the exit code.
 */
#include "tools/release/interrupt.h"
#include "tools/release/release_tool.h"
#include "tools/release/tool_console.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    using namespace velmora::release_tool;
    use_binary_standard_streams();
    const std::vector<std::string> arguments = console_arguments(argc, argv);
    // With an error_code the lookup does not throw; on failure temp_root is an empty path.
    std::error_code no_temp;
    ToolContext context{.out = std::cout,
                        .err = std::cerr,
                        .environment = velmora::process_environment(),
                        .temp_root = std::filesystem::temp_directory_path(no_temp),
                        .catch_interrupt = catch_interrupt};
    const ExitStatus status = run_release_tool(arguments, context);
    std::cout.flush();
    return static_cast<int>(status);
}
