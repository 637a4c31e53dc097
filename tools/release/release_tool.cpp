/*
 * Turns the argument list into one command's run. Help and version requests are answered first;
 * any other first argument is looked up in the table, the rest is parsed by that command's own
 * syntax, and its run function gives the exit status. Mistakes found before a command is known go
 * through tool_usage_error, later ones through usage_error, which can also show that command's
 * usage line.
 */
#include "tools/release/release_tool.h"

#include "core/version.h"
#include "tools/release/check_command.h"
#include "tools/release/keygen_command.h"
#include "tools/release/make_command.h"
#include "tools/release/sign_command.h"
#include "tools/release/usage.h"
#include "tools/release/verify_command.h"

#include <array>

namespace velmora::release_tool {
namespace {

// Holds addresses, not copies, so it does not matter in which order the command objects of other
// files are initialized. The order here is the order of the full help text. Two messages below
// repeat the names by hand and must follow a change.
const std::array<const ToolCommand*, 5> kCommands{&kMakeCommand, &kCheckCommand, &kVerifyCommand,
                                                  &kKeygenCommand, &kSignCommand};

const ToolCommand* find_command(std::string_view name) {
    for (const ToolCommand* command : kCommands) {
        if (command->name == name)
            return command;
    }
    return nullptr;
}

ExitStatus tool_usage_error(ToolContext& context, std::string_view problem) {
    context.err << "velmora-release: " << problem << "\n"
                << "See 'velmora-release --help'.\n";
    return ExitStatus::usage;
}

// "help" alone, or "help COMMAND".
ExitStatus run_help(std::span<const std::string> topics, ToolContext& context) {
    if (topics.empty()) {
        context.out << tool_usage(kCommands);
        return ExitStatus::success;
    }
    // Two topics are refused even when the first is a real command, so "help make sign" is a usage
    // error.
    const ToolCommand* command = find_command(topics.front());
    if (!command || topics.size() > 1)
        return tool_usage_error(context,
                                "help takes one command name: make, check, verify, keygen or sign");
    context.out << command_usage(*command);
    return ExitStatus::success;
}

} // namespace

ExitStatus run_release_tool(std::span<const std::string> arguments, ToolContext& context) {
    if (arguments.empty())
        return tool_usage_error(context,
                                "a command is needed: make, check, verify, keygen or sign");
    const std::string& name = arguments.front();
    if (name == "help" || name == "--help" || name == "-h")
        return run_help(arguments.subspan(1), context);
    if (name == "--version") {
        context.out << "velmora-release " << kLauncherVersion << "\n";
        return ExitStatus::success;
    }
    const ToolCommand* command = find_command(name);
    if (!command)
        return tool_usage_error(context, "unknown command '" + name + "'");

    const auto options = parse_options(command->syntax, arguments.subspan(1));
    if (!options)
        return usage_error(context, *command, options.error());
    // Answered here, before run, so no command has to deal with --help itself.
    if (options->help) {
        context.out << command_usage(*command);
        return ExitStatus::success;
    }
    return command->run(*options, context);
}

} // namespace velmora::release_tool
