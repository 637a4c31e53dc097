#include "src/host/webview2_failure_text_win.h"

#include "core/system/os_error.h"
#include "core/text/utf_win.h"

namespace velmora {
namespace {

// ERROR_PRODUCT_UNINSTALLED: the runtime is being removed or updated.
constexpr DWORD kProductUninstalled = 1614;

std::wstring download_link() {
    const std::wstring address = utf8_to_wide(kRuntimeDownloadAddress);
    return L"<a href=\"" + address + L"\">" + address + L"</a>";
}

} // namespace

std::wstring webview_failure_dialog_text(HRESULT result,
                                         const std::filesystem::path& user_data_folder) {
    const std::wstring folder = user_data_folder.wstring();
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return L"Could not find the WebView2 Runtime. Make sure it is installed: you can "
               L"download it from " +
               download_link() +
               L". You may have it installed on another user account, but it is not available "
               L"for this one.";
    }
    if (result == E_ACCESSDENIED) {
        return L"The launcher may not use its web view data folder, " + folder +
               L" (access denied). Make sure your account can write to it, then start the "
               L"launcher again.";
    }
    if (result == HRESULT_FROM_WIN32(ERROR_DISK_FULL)) {
        return L"The disk that holds the launcher's web view data folder, " + folder +
               L", is full. Free some space on it, then start the launcher again.";
    }
    if (result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE)) {
        return L"The launcher's web view data folder, " + folder +
               L", is in use by another program with different settings. Close it, then start "
               L"the launcher again.";
    }
    if (result == HRESULT_FROM_WIN32(kProductUninstalled)) {
        return L"The WebView2 Runtime is being updated or removed. Start the launcher again in a "
               L"moment; if this keeps happening, install the runtime again from " +
               download_link() + L".";
    }
    return L"The launcher's window could not be created (" +
           utf8_to_wide(describe_os_error(static_cast<int>(result))) +
           L"). Installing the WebView2 Runtime again from " + download_link() + L" may help.";
}

std::string webview_failure_log_text(HRESULT result) {
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return "the WebView2 Runtime is not installed";
    }
    return "the web view could not be created (" + describe_os_error(static_cast<int>(result)) +
           ")";
}

} // namespace velmora
