#pragma once
// Finding and reading dialogs of another process: the tests that start the real launcher under
// Wine (which has no WebView2 Runtime) read and close its "Error" task dialog, and the setup's
// test answers the setup's own questions.

#include "core/text/utf.h"
#include "core/text/utf_win.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <windows.h>

namespace velmora::testing {

inline std::wstring window_text(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The top-level dialog window titled `title` of the given process, or of any process when
// process_id is 0; nullptr when there is none.
inline HWND find_dialog(DWORD process_id, std::wstring_view title) {
    struct Search {
        DWORD process_id = 0;
        std::wstring_view title;
        HWND found = nullptr;
    } search{process_id, title, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* wanted = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t class_name[64] = {};
            GetClassNameW(window, class_name, 64);
            if ((wanted->process_id == 0 || owner == wanted->process_id) &&
                std::wstring_view(class_name) == L"#32770" &&
                window_text(window) == wanted->title) {
                wanted->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The launcher's "Error" dialog of the given process, or of any process when process_id is 0.
inline HWND find_error_dialog(DWORD process_id) {
    return find_dialog(process_id, L"Error");
}

// The texts of every control inside the dialog, in UTF-8.
inline std::vector<std::string> dialog_texts(HWND dialog) {
    std::vector<std::string> texts;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM context) -> BOOL {
            reinterpret_cast<std::vector<std::string>*>(context)->push_back(
                wide_to_utf8(window_text(child)));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// The dialog's texts once its controls are filled. A dialog is found by its title, which it can
// carry a moment before the controls that hold its message exist or have their text, so this
// reads until two readings 100 ms apart agree and hold some text, for at most `wait`.
inline std::vector<std::string>
settled_dialog_texts(HWND dialog, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::vector<std::string> texts = dialog_texts(dialog);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<std::string> again = dialog_texts(dialog);
        const bool settled =
            again == texts && std::ranges::any_of(again, [](const auto& t) { return !t.empty(); });
        texts = std::move(again);
        if (settled || std::chrono::steady_clock::now() >= deadline)
            return texts;
    }
}

} // namespace velmora::testing
