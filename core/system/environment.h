#pragma once

// Reading the process environment. Names are matched as the platform does: exactly on Linux,
// without regard to case on Windows. Values are returned as UTF-8, untrimmed.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Looks an environment variable up; absent when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

std::optional<std::string> read_environment(std::string_view name);

// The lookup over the real process environment.
inline EnvironmentLookup process_environment() {
    return read_environment;
}

// The value of a variable that is set and not empty; an empty value counts as unset.
std::optional<std::string> non_empty(const EnvironmentLookup& env, std::string_view name);

} // namespace velmora
