/*
 * Checks is_newer with two tables of version pairs. Pairs in which both sides are semantic
 * versions are ordered by those rules, with build metadata as a further tie-breaker; other pairs
 * are compared as lists of numbers.
 */
#include "core/records/version_compare.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Case {
    const char* candidate;
    const char* current;
    bool newer;
};

// The pair is printed because every row fails on the same source line.
void expect_all(std::initializer_list<Case> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(is_newer(c.candidate, c.current), c.newer)
            << c.candidate << " against " << c.current;
}

// Spaces around the version and leading v's are dropped, but not a space between them. Numeric
// pre-release parts compare as numbers, so beta.11 beats beta.2, even when too large for 64 bits.
TEST(VersionCompare, SemanticVersions) {
    expect_all({
        {"1.10.0", "1.9.0", true},
        {"1.9.0", "1.10.0", false},
        {"v1.2.3", "1.2.3", false},
        {"1.2.3", "1.2.3", false},
        {" Vvv1.2.4 ", "1.2.3", true},
        {"V v1.2.4", "1.2.3", false},
        {"1.2.3", "1.2.3-beta", true},
        {"1.2.3-beta", "1.2.3", false},
        {"1.2.3-beta.2", "1.2.3-beta.1", true},
        {"1.2.3-beta.11", "1.2.3-beta.2", true},
        {"1.2.3-rc", "1.2.3-beta.9", true},
        {"1.2.3-beta.1", "1.2.3-beta", true},
        {"1.2.3-alpha", "1.2.3-1", true},
        {"1.2.3-99999999999999999999999", "1.2.3-9", true},
        {"1.2.3+2", "1.2.3+1", true},
        {"1.2.3+1", "1.2.3", true},
        {"1.2.3", "1.2.3+1", false},
        {"1.2.3+01", "1.2.3+1", true},
        {"1.2.3+a", "1.2.3+9", true},
        {"1.2.3+1.a", "1.2.3+1", true},
        {"1.2.3-rc+1", "1.2.3", false},
        {"18446744073709551615.0.0", "18446744073709551614.9.9", true},
    });
}

// A longer list beats its own beginning: 1.2.0 is newer than 1.2. A number past 64 bits does not
// count, so 2 is newer than 18446744073709551616.5.
TEST(VersionCompare, NumberListFallback) {
    expect_all({
        {"1.2", "1.1.9", true},
        {"2024.10", "2024.9", true},
        {"1.2.0", "1.2", true},
        {"1.2", "1.2.0", false},
        {"beta", "1.0", false},
        {"beta", "alpha", false},
        {"1.0", "beta", true},
        {"1.2.3-rc.1", "1.2", false},
        {"1.2.4-01", "1.2.3", false},    // a leading zero in a pre-release: no semantic version
        {"1.2.3-beta", "01.2.2", false}, // nor in a core number
        {"+2.0", "1.9", true},
        {"1..5", "1", false}, // an empty part ends the list
        {"18446744073709551616", "1", false},
        {"2", "18446744073709551616.5", true},
    });
}

} // namespace
} // namespace velmora
