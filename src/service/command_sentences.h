#pragma once

// What the service says about a call itself, before any command runs: the refusals of calls the
// page should never make (they are sentences because the page shows every failure as it is), and
// the start-up's own words.

#include <string>
#include <string_view>

namespace velmora::sentences {

// --- the refusal of a call (commands.h)
// `quoted` is the name as the refusal may quote it (shortened when it is long).
inline std::string unknown_command(std::string_view quoted) {
    return "The launcher has no command named \"" + std::string(quoted) + "\".";
}
inline std::string unreadable_arguments(std::string_view name) {
    return "The arguments of " + std::string(name) + " must be a JSON object.";
}
inline std::string missing_argument(std::string_view name, std::string_view argument) {
    return "The command " + std::string(name) + " needs the argument \"" + std::string(argument) +
           "\" as text.";
}

// --- start-up (startup.h)
// A call that arrives before the launcher's state is ready.
inline constexpr std::string_view kStillStarting = "The launcher is still starting.";
// The start of the line on standard error when the window host cannot be built; the host's
// description follows it.
inline constexpr std::string_view kCouldNotStart = "The Velmora Launcher could not start";

} // namespace velmora::sentences
