/*
 * Pins the exact Linux wording for ENOENT (2) and EACCES (13), with the code appended in
 * parentheses.
 */
#include "core/system/os_error.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(OsError, UsesTheSystemMessageOnLinux) {
    EXPECT_EQ(describe_os_error(2), "No such file or directory (os error 2)");
    EXPECT_EQ(describe_os_error(13), "Permission denied (os error 13)");
}

} // namespace
} // namespace velmora
