#pragma once

// An environment made of the given variables and nothing else, so that what a test passes is
// all the code under test can see.

#include "core/system/environment.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace velmora::testing {

using Variables = std::map<std::string, std::string>;

inline EnvironmentLookup fake_environment(Variables variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end())
            return std::nullopt;
        return found->second;
    };
}

} // namespace velmora::testing
