#pragma once

// Everything the window host says to the user in words of its own: the two refusals it answers
// the page with when no command could (the same on every host), and the Windows host's dialogs.
// The commands' sentences reach the page through the host as they are; the host's failures to
// start are lower-case descriptions, which the service words.
//
// The dialogs' texts are wide because TaskDialogIndirect takes them so; a link is the dialog's
// <a href> markup.

#include <string>
#include <string_view>

namespace velmora {

// --- answers to the page
// The answer for a call whose work ended in a way nobody planned for.
inline constexpr std::string_view kUnexpectedFailure = "Something went wrong in the launcher.";
// The refusal of a message that is not a call.
inline constexpr std::string_view kUnreadableCall = "The launcher received a call it cannot read.";

namespace host_sentences {

// --- the dialog that offers to reload a page that stopped responding
inline constexpr std::wstring_view kPageNotResponding =
    L"The launcher's page has stopped responding. You can wait for it, or reload it; "
    L"installs that are running carry on either way.";
inline constexpr std::wstring_view kReloadPage = L"Reload page";
inline constexpr std::wstring_view kWait = L"Wait";

// --- the error dialog, and what it says when the window cannot start or carry on
inline constexpr std::wstring_view kErrorTitle = L"Error";

inline constexpr std::wstring_view kPageKeptFailing =
    L"The launcher's page stopped working several times in a short while, so the launcher has "
    L"to close. Start it again; if this keeps happening, install the WebView2 Runtime again "
    L"from <a href=\"https://developer.microsoft.com/microsoft-edge/webview2/\">"
    L"https://developer.microsoft.com/microsoft-edge/webview2/</a>.";

inline std::wstring runtime_missing(std::wstring_view download_link) {
    return L"Could not find the WebView2 Runtime. Make sure it is installed: you can "
           L"download it from " +
           std::wstring(download_link) +
           L". You may have it installed on another user account, but it is not available "
           L"for this one.";
}
inline std::wstring data_folder_denied(std::wstring_view folder) {
    return L"The launcher may not use its web view data folder, " + std::wstring(folder) +
           L" (access denied). Make sure your account can write to it, then start the "
           L"launcher again.";
}
inline std::wstring data_folder_disk_full(std::wstring_view folder) {
    return L"The disk that holds the launcher's web view data folder, " + std::wstring(folder) +
           L", is full. Free some space on it, then start the launcher again.";
}
inline std::wstring data_folder_in_use(std::wstring_view folder) {
    return L"The launcher's web view data folder, " + std::wstring(folder) +
           L", is in use by another program with different settings. Close it, then start "
           L"the launcher again.";
}
inline std::wstring runtime_being_updated(std::wstring_view download_link) {
    return L"The WebView2 Runtime is being updated or removed. Start the launcher again in a "
           L"moment; if this keeps happening, install the runtime again from " +
           std::wstring(download_link) + L".";
}
// `error` is the operating system's description.
inline std::wstring window_not_created(std::wstring_view error, std::wstring_view download_link) {
    return L"The launcher's window could not be created (" + std::wstring(error) +
           L"). Installing the WebView2 Runtime again from " + std::wstring(download_link) +
           L" may help.";
}

} // namespace host_sentences
} // namespace velmora
