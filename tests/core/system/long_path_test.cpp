/*
 * Checks how paths are made ready for the length limit of Windows: windows_long_path rewrites an
 * absolute path into its prefixed long form, and windows_api_path does so only when the path is
 * too long to pass as it is.
 */
#include "core/system/long_path.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(LongPath, BuildsTheLongFormOfAbsolutePaths) {
    // Windows does not normalise a path in the long form, so separators, dots and trailing blanks
    // have to be settled first. In C:\a\..\..\b the first .. removes a, the second finds nothing
    // left above the root, and C:\b remains.
    const struct {
        std::wstring_view path;
        std::wstring_view long_form;
    } cases[] = {
        {L"C:\\Users\\a\\state.json", L"\\\\?\\C:\\Users\\a\\state.json"},
        {L"c:/Users/a/b", L"\\\\?\\c:\\Users\\a\\b"},
        {L"C:\\a\\\\b//c", L"\\\\?\\C:\\a\\b\\c"},
        {L"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
        {L"C:\\a\\..\\..\\b", L"\\\\?\\C:\\b"}, // never above the root
        {L"C:\\", L"\\\\?\\C:\\"},
        {L"C:\\apps\\", L"\\\\?\\C:\\apps\\"},
        {L"C:\\a\\1.0.partial\\bin.. ", L"\\\\?\\C:\\a\\1.0.partial\\bin"},
        {L"C:\\a.\\b", L"\\\\?\\C:\\a.\\b"}, // only the last component loses its dots
        {L"\\\\server\\share\\x\\y", L"\\\\?\\UNC\\server\\share\\x\\y"},
        {L"//server/share/../x", L"\\\\?\\UNC\\server\\share\\x"}, // the share stays
        {L"\\\\server", L"\\\\server"},
        // not absolute, or already in a form Windows takes as it is
        {L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},
        {L"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
        {L"relative\\x", L"relative\\x"},
        {L"C:drive-relative", L"C:drive-relative"},
        {L"\\rooted\\x", L"\\rooted\\x"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows_long_path(c.path), c.long_form)
            << std::string(c.path.begin(), c.path.end());
}

TEST(LongPath, LeavesPathsThatFitAsTheyAre) {
    const std::wstring base = L"C:\\Users\\someone\\AppData\\Local\\Velmora\\Launcher\\apps\\";
    // Padded to exactly kLongestShortPath characters; one more, as in too_long, calls for the
    // prefix.
    const std::wstring fits = base + std::wstring(kLongestShortPath - base.size(), L'a');
    const std::wstring too_long = fits + L"b";
    EXPECT_EQ(windows_api_path(fits), fits);
    EXPECT_EQ(windows_api_path(too_long), L"\\\\?\\" + too_long);
    // The long form exists only for absolute paths, so length alone changes nothing here.
    const std::wstring relative(400, L'r');
    EXPECT_EQ(windows_api_path(relative), relative);
}

} // namespace
} // namespace velmora
