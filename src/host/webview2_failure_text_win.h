#pragma once

// What the user reads when the web view cannot be created: the reason in plain words, what to
// do about it, and where the runtime can be downloaded as a clickable address (the dialog's
// <a href> markup).

#include <filesystem>
#include <string>
#include <windows.h>

namespace velmora {

inline constexpr char kRuntimeDownloadAddress[] =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// The dialog text for a creation that failed with `result`; `user_data_folder` is the web view's
// data folder, named where it is the cause.
std::wstring webview_failure_dialog_text(HRESULT result,
                                         const std::filesystem::path& user_data_folder);

// The same failure in one line for standard error.
std::string webview_failure_log_text(HRESULT result);

} // namespace velmora
