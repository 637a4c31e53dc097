// Waits for a dialog of any process with the given title, prints the texts of its controls (one
// a line, UTF-8) and presses one of its buttons.
//   dialog_answerer [SECONDS [TITLE [BUTTON]]]
// TITLE defaults to "Error" (the launcher's own dialog), BUTTON to ok (or retry, cancel).
// Exits 0 when it answered one, 1 when none came within SECONDS (default 90), 2 on a bad
// button. The setup program's test uses it to read and answer the launcher's missing-runtime
// dialog and the setup's own questions.

#include "tests/windows/error_dialog_win.h"

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <thread>

namespace {

std::optional<WPARAM> button_command(std::wstring_view name) {
    if (name == L"ok")
        return IDOK;
    if (name == L"retry")
        return IDRETRY;
    if (name == L"cancel")
        return IDCANCEL;
    return std::nullopt;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    using namespace std::chrono_literals;
    const long seconds = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 90;
    const std::wstring title = argc > 2 ? argv[2] : L"Error";
    const auto button = button_command(argc > 3 ? argv[3] : L"ok");
    if (!button)
        return 2;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < give_up) {
        if (HWND dialog = velmora::testing::find_dialog(0, title)) {
            for (const auto& text : velmora::testing::settled_dialog_texts(dialog)) {
                std::printf("%s\n", text.c_str());
            }
            std::fflush(stdout);
            PostMessageW(dialog, WM_COMMAND, *button, 0);
            return 0;
        }
        std::this_thread::sleep_for(100ms);
    }
    return 1;
}
