/*
 * Assembles help texts from the synopsis and description of each command. Both functions pass
 * descriptions through indented, which ends every line with a line feed, so callers add only the
 * blank lines between sections.
 */
#include "tools/release/usage.h"

#include "core/system/target_platform.h"
#include "core/version.h"

namespace velmora::release_tool {
namespace {

// Each line of a description, indented under its usage line.
std::string indented(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        // For "a\nb" the first round takes "a" and leaves "b"; the second finds no line feed,
        // takes the rest and ends the loop. A final line feed adds no empty line.
        const std::size_t end = text.find('\n');
        out += "      ";
        out += text.substr(0, end);
        out += "\n";
        text = end == text.npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
}

} // namespace

std::string command_usage(const ToolCommand& command) {
    return "usage: velmora-release " + std::string(command.synopsis) + "\n\n" +
           indented(command.description);
}

std::string tool_usage(std::span<const ToolCommand* const> commands) {
    std::string out = "usage: velmora-release COMMAND [OPTIONS]\n\n"
                      "Makes and checks release manifests (latest.json) by the launcher's own "
                      "rules, and\nverifies what the release bucket serves.\n\n";
    for (const ToolCommand* command : commands)
        out += "  " + std::string(command->synopsis) + "\n" + indented(command->description) + "\n";
    // The bucket and platform come from the build's own constants, so the text names what this
    // binary really uses.
    out += "  help [COMMAND], COMMAND --help\n      This text, or one command's.\n\n"
           "Exit status: 0 done; 1 a check failed, or a file or the server could not be read;\n"
           "2 the command line is wrong; 130 Ctrl+C stopped a download.\n\n"
           "This build checks against the bucket " +
           std::string(kReleaseBaseUrl) + " and reads the\n" + std::string(kTargetPlatform.key) +
           " entry of a manifest unless --platform names another.\n";
    return out;
}

} // namespace velmora::release_tool
