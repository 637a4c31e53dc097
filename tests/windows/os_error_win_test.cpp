/*
 * Checks the text built for Windows error codes: a message followed by the decimal code in
 * parentheses, whether the code is passed in or taken from the thread's last error.
 */
#include "core/system/os_error.h"
#include "tests/support/regex_matcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

namespace velmora {
namespace {

using velmora::testing::FullyMatches;

// Wine's message texts differ from Windows' ("File not found." for 2): assert the form and the
// code.
TEST(WindowsOsError, FormatsSystemMessagesWithoutTrailingSpace) {
    EXPECT_THAT(describe_os_error(ERROR_FILE_NOT_FOUND),
                FullyMatches(".*[^ \r\n] \\(os error 2\\)"));
    EXPECT_THAT(describe_os_error(ERROR_ACCESS_DENIED),
                FullyMatches(".*[^ \r\n] \\(os error 5\\)"));
}

TEST(WindowsOsError, NamesTheFormatMessageFailureWhenWindowsHasNoText) {
    // Bit 29 marks application-defined codes, so the system has no message for this one;
    // 0x2000ABCD is 536914893 in decimal.
    EXPECT_THAT(describe_os_error(0x2000ABCD),
                FullyMatches("OS Error 536914893 \\(FormatMessageW\\(\\) returned error [0-9]+\\) "
                             "\\(os error 536914893\\)"));
}

TEST(WindowsOsError, ReportsTheLastWin32Error) {
    // This failing call sets the last error, so no other API call may come between it and the
    // description.
    ASSERT_EQ(GetFileAttributesW(L"C:\\does\\not\\exist.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_THAT(describe_last_os_error(), FullyMatches(".* \\(os error (2|3)\\)"));
}

} // namespace
} // namespace velmora
