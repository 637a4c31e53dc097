// What the user reads when the web view cannot be created: a reason for every failure, the
// data folder where it is the cause, and the runtime's address as a link where installing the
// runtime is the remedy.

#include "core/text/utf_win.h"
#include "src/host/webview2_failure_text_win.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(WebViewFailureText, NamesTheReasonAndWhatToDo) {
    const std::filesystem::path folder = LR"(C:\Users\Ann\AppData\Local\Velmora\Launcher\WebView2)";
    const std::wstring link = L"<a href=\"" + utf8_to_wide(kRuntimeDownloadAddress) + L"\">";
    const struct {
        HRESULT result;
        std::wstring_view starts_with;
        bool names_folder;
        bool links_runtime;
    } cases[] = {
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"Could not find the WebView2 Runtime.", false,
         true},
        {E_ACCESSDENIED, L"The launcher may not use its web view data folder", true, false},
        {HRESULT_FROM_WIN32(ERROR_DISK_FULL), L"The disk that holds", true, false},
        {HRESULT_FROM_WIN32(ERROR_INVALID_STATE), L"The launcher's web view data folder", true,
         false},
        {HRESULT_FROM_WIN32(1614), L"The WebView2 Runtime is being updated or removed.", false,
         true},
        {E_FAIL, L"The launcher's window could not be created (", false, true},
        {E_OUTOFMEMORY, L"The launcher's window could not be created (", false, true},
    };
    for (const auto& c : cases) {
        const std::wstring text = webview_failure_dialog_text(c.result, folder);
        const std::string shown = wide_to_utf8(text);
        EXPECT_TRUE(text.starts_with(c.starts_with)) << shown;
        EXPECT_EQ(text.find(folder.wstring()) != std::wstring::npos, c.names_folder) << shown;
        EXPECT_EQ(text.find(link) != std::wstring::npos, c.links_runtime) << shown;
        EXPECT_FALSE(webview_failure_log_text(c.result).empty());
    }
    EXPECT_EQ(webview_failure_log_text(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)),
              "the WebView2 Runtime is not installed");
    EXPECT_EQ(webview_failure_log_text(E_FAIL).rfind("the web view could not be created (", 0), 0u);
}

} // namespace
} // namespace velmora
