/*
 * Builds and shows the launcher's modal task dialogs. Both public functions start from one shared
 * configuration with the owner, the texts and the link callback, add their own icon and buttons,
 * then block in TaskDialogIndirect until the user answers. The configuration borrows its strings
 * as bare pointers, so they must live until that call returns.
 */
#include "src/host/task_dialog_win.h"

#include "core/system/process.h"
#include "core/text/utf_win.h"
#include "src/host/host_sentences.h"

#include <commctrl.h>
#include <iterator>

namespace velmora {
namespace {

// The chosen button comes back in one number shared with the system's ids, so these stay clear of
// small values such as IDCANCEL (2).
constexpr int kReloadButton = 100;
constexpr int kWaitButton = 101;

HRESULT CALLBACK open_clicked_address(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    if (notification == TDN_HYPERLINK_CLICKED && lparam) {
        // Only https addresses are opened (open_https_address refuses others); a failure to
        // start the browser leaves the dialog as it is, since the address is in its text.
        (void)open_https_address(wide_to_utf8(reinterpret_cast<const wchar_t*>(lparam)));
    }
    // For a button click, S_OK lets the dialog close; S_FALSE would hold it open.
    return S_OK;
}

TASKDIALOGCONFIG base_config(HWND owner, const wchar_t* title, const wchar_t* text) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    // Cancellation lets Escape and the close box work even in a dialog that has no Cancel button.
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = title;
    config.pszContent = text;
    config.pfCallback = &open_clicked_address;
    return config;
}

} // namespace

void show_error_dialog(HWND owner, const std::wstring& text) {
    TASKDIALOGCONFIG config = base_config(owner, host_sentences::kErrorTitle.data(), text.c_str());
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszMainIcon = TD_ERROR_ICON;
    TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

bool ask_to_reload_page(HWND owner, const std::wstring& title) {
    const TASKDIALOG_BUTTON buttons[] = {{kReloadButton, host_sentences::kReloadPage.data()},
                                         {kWaitButton, host_sentences::kWait.data()}};
    TASKDIALOGCONFIG config =
        base_config(owner, title.c_str(), host_sentences::kPageNotResponding.data());
    config.pszMainIcon = TD_WARNING_ICON;
    config.pButtons = buttons;
    config.cButtons = static_cast<UINT>(std::size(buttons));
    // Enter picks waiting, so a stray key press does not reload the page.
    config.nDefaultButton = kWaitButton;
    int chosen = 0;
    if (FAILED(TaskDialogIndirect(&config, &chosen, nullptr, nullptr))) {
        return false;
    }
    // Escape leaves IDCANCEL in `chosen`, which counts as waiting.
    return chosen == kReloadButton;
}

} // namespace velmora
