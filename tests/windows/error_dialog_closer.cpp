// Waits for a dialog titled "Error" of any process, prints the texts of its controls (one a
// line, UTF-8) and presses its OK button. Exits 0 when it closed one, 1 when none came within
// the given number of seconds (default 90). The setup program's test uses it to see the
// installed launcher reach its missing-runtime dialog and end.

#include "tests/windows/error_dialog_win.h"

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <thread>

int wmain(int argc, wchar_t** argv) {
    using namespace std::chrono_literals;
    long seconds = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 90;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < give_up) {
        if (HWND dialog = velmora::testing::find_error_dialog(0)) {
            for (const auto& text : velmora::testing::settled_dialog_texts(dialog)) {
                std::printf("%s\n", text.c_str());
            }
            std::fflush(stdout);
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            return 0;
        }
        std::this_thread::sleep_for(100ms);
    }
    return 1;
}
