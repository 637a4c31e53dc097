#include "core/system/file_ops.h"
#include "core/system/os_error.h"
#include "tests/support/regex_matcher.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

using ::testing::EndsWith;
using velmora::testing::FullyMatches;

TEST(OsError, DescribesNotFoundAndAccessDeniedWithTheirCodes) {
    // 2 and 5 mean "not found" and "access denied" on Windows; on Linux 2 is ENOENT and 5 EIO.
    EXPECT_THAT(describe_os_error(2), FullyMatches(".+[^ ] \\(os error 2\\)"));
    EXPECT_THAT(describe_os_error(5), FullyMatches(".+[^ ] \\(os error 5\\)"));
}

TEST(OsError, DescribesAFailedFileOperationWithTheNativeCode) {
    auto renamed = rename_path("does-not-exist-here", "nor-there");
    ASSERT_FALSE(renamed);
    EXPECT_THAT(renamed.error(), EndsWith(" (os error 2)"));
}

} // namespace
} // namespace velmora
