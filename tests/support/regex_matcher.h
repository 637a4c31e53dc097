#pragma once

// A regular-expression matcher with ECMAScript syntax on every platform. GoogleTest's own
// MatchesRegex uses its limited "simple" syntax on Windows, where [^ ] is not understood.

#include <gmock/gmock.h>
#include <regex>
#include <string>

namespace velmora::testing {

MATCHER_P(FullyMatches, pattern, std::string("fully matches /") + pattern + "/") {
    return std::regex_match(std::string(arg), std::regex(pattern));
}

} // namespace velmora::testing
