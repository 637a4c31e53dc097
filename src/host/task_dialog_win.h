#pragma once

// The launcher's own dialogs on Windows, shown with TaskDialogIndirect so that addresses in the
// text can be clicked: write them as <a href="https://...">text</a>. A click opens the address
// in the default browser; nothing else in the text is read as markup.

#include <string>
#include <windows.h>

namespace velmora {

// A modal dialog titled "Error" with `text` and an OK button. With no owner it shows on its own,
// for when the main window is still hidden.
void show_error_dialog(HWND owner, const std::wstring& text);

// Asks, under the window's `title`, whether to reload a page that stopped responding. True for
// "Reload page", false for "Wait" or when the dialog cannot be shown.
bool ask_to_reload_page(HWND owner, const std::wstring& title);

} // namespace velmora
