/*
 * Turns the HRESULT of a failed web view creation into text: a full sentence for the dialog, one
 * line for the log. Causes that lie in the data folder are given its path, and causes that lie in
 * the runtime are given the download link. A code without its own case falls back to the system's
 * description.
 */
#include "src/host/webview2_failure_text_win.h"

#include "core/system/os_error.h"
#include "core/text/utf_win.h"
#include "src/host/host_sentences.h"

namespace velmora {
namespace {

// ERROR_PRODUCT_UNINSTALLED: the runtime is being removed or updated.
constexpr DWORD kProductUninstalled = 1614;

// The address is both target and visible text, so it can still be read when a click opens nothing.
std::wstring download_link() {
    const std::wstring address = utf8_to_wide(kRuntimeDownloadAddress);
    return L"<a href=\"" + address + L"\">" + address + L"</a>";
}

} // namespace

std::wstring webview_failure_dialog_text(HRESULT result,
                                         const std::filesystem::path& user_data_folder) {
    const std::wstring folder = user_data_folder.wstring();
    // Win32 codes arrive wrapped: ERROR_FILE_NOT_FOUND (2) is 0x80070002 here, and a bare 2 would
    // not match.
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return host_sentences::runtime_missing(download_link());
    }
    // E_ACCESSDENIED has the same value as the wrapped ERROR_ACCESS_DENIED, 0x80070005, so this
    // covers both.
    if (result == E_ACCESSDENIED) {
        return host_sentences::data_folder_denied(folder);
    }
    if (result == HRESULT_FROM_WIN32(ERROR_DISK_FULL)) {
        return host_sentences::data_folder_disk_full(folder);
    }
    if (result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE)) {
        return host_sentences::data_folder_in_use(folder);
    }
    if (result == HRESULT_FROM_WIN32(kProductUninstalled)) {
        return host_sentences::runtime_being_updated(download_link());
    }
    return host_sentences::window_not_created(
        utf8_to_wide(describe_os_error(static_cast<int>(result))), download_link());
}

std::string webview_failure_log_text(HRESULT result) {
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return "the WebView2 Runtime is not installed";
    }
    return "the web view could not be created (" + describe_os_error(static_cast<int>(result)) +
           ")";
}

} // namespace velmora
