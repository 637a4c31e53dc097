// The real velmora-launcher.exe started the way a user starts it, on a machine without the
// WebView2 Runtime (Wine has none): it claims the session, creates its data folder and
// WebView2's folder inside it, shows the missing-runtime dialog, and ends once the dialog is
// closed. A second copy started meanwhile hands over and ends with status 0.

#include "core/text/utf.h"
#include "core/text/utf_win.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/error_dialog_win.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::find_error_dialog;
using ::testing::HasSubstr;
using testing::settled_dialog_texts;
using ::testing::StartsWith;

// Generous limits: they only keep a hung launcher from hanging the lane.
constexpr auto kDialogLimit = 90s;
constexpr DWORD kExitLimitMs = 60'000;

std::wstring launcher_path() {
    std::wstring path = utf8_to_wide(VELMORA_LAUNCHER_EXE);
    std::ranges::replace(path, L'/', L'\\');
    return path;
}

// A started copy of the launcher whose standard error is read through a pipe.
class LauncherProcess {
public:
    LauncherProcess() {
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
            ADD_FAILURE() << "pipe: " << GetLastError();
            return;
        }
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        m_error_pipe = read_end;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = write_end;
        startup.hStdError = write_end;
        std::wstring command_line = L"\"" + launcher_path() + L"\"";
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            nullptr, &startup, &process)) {
            ADD_FAILURE() << "the launcher did not start: " << GetLastError();
        } else {
            CloseHandle(process.hThread);
            m_process = process.hProcess;
            m_id = process.dwProcessId;
        }
        CloseHandle(write_end);
        m_reader = std::thread([this] { read_errors(); });
    }
    ~LauncherProcess() {
        if (m_process) {
            if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
                TerminateProcess(m_process, 99);
                WaitForSingleObject(m_process, kExitLimitMs);
            }
            CloseHandle(m_process);
        }
        if (m_reader.joinable()) {
            m_reader.join();
        }
        if (m_error_pipe) {
            CloseHandle(m_error_pipe);
        }
    }
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    DWORD id() const { return m_id; }
    bool running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }

    // The exit status, or 999 when the launcher did not end in time.
    DWORD wait_for_exit() {
        DWORD status = 999;
        if (m_process && WaitForSingleObject(m_process, kExitLimitMs) == WAIT_OBJECT_0) {
            GetExitCodeProcess(m_process, &status);
        }
        return status;
    }

    // Everything written to standard error; call after the process ended.
    std::string errors() {
        if (m_reader.joinable()) {
            m_reader.join();
        }
        return m_errors;
    }

private:
    void read_errors() {
        char buffer[512];
        DWORD got = 0;
        while (m_error_pipe && ReadFile(m_error_pipe, buffer, sizeof(buffer), &got, nullptr) &&
               got > 0) {
            m_errors.append(buffer, got);
        }
    }

    HANDLE m_process = nullptr;
    HANDLE m_error_pipe = nullptr;
    DWORD m_id = 0;
    std::thread m_reader;
    std::string m_errors;
};

HWND wait_for_error_dialog(const LauncherProcess& launcher) {
    auto give_up = std::chrono::steady_clock::now() + kDialogLimit;
    while (std::chrono::steady_clock::now() < give_up && launcher.running()) {
        if (HWND dialog = find_error_dialog(launcher.id())) {
            return dialog;
        }
        std::this_thread::sleep_for(100ms);
    }
    return nullptr;
}

// The launcher reads its data folder from LOCALAPPDATA; children inherit this process's value.
class ScopedLocalAppData {
public:
    explicit ScopedLocalAppData(const std::filesystem::path& folder) {
        SetEnvironmentVariableW(L"LOCALAPPDATA", folder.wstring().c_str());
    }
    ~ScopedLocalAppData() { SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr); }
    ScopedLocalAppData(const ScopedLocalAppData&) = delete;
    ScopedLocalAppData& operator=(const ScopedLocalAppData&) = delete;
};

TEST(LauncherStart, WithoutTheRuntimeShowsTheDialogHandsOverAndEnds) {
    testing::TempFolder local_app_data;
    ScopedLocalAppData environment(local_app_data.path());
    auto data_folder = local_app_data / "Velmora" / "Launcher";

    LauncherProcess first;
    HWND dialog = wait_for_error_dialog(first);
    ASSERT_NE(dialog, nullptr) << "no dialog titled \"Error\""
                               << (first.running() ? "" : "; standard error: " + first.errors());
    auto texts = settled_dialog_texts(dialog);
    EXPECT_TRUE(std::ranges::any_of(texts, [](const std::string& text) {
        return text.starts_with("Could not find the WebView2 Runtime.");
    })) << ::testing::PrintToString(texts);
    EXPECT_TRUE(std::filesystem::is_directory(data_folder / "WebView2"));

    // The first copy holds the session while its dialog is up: a second one hands over.
    LauncherProcess second;
    EXPECT_EQ(second.wait_for_exit(), 0u) << second.errors();
    EXPECT_TRUE(first.running());

    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(first.wait_for_exit(), 1u);
    EXPECT_THAT(first.errors(), HasSubstr("the WebView2 Runtime is not installed"));
}

TEST(LauncherStart, AnUnusableDataFolderIsReportedOnStandardError) {
    // LOCALAPPDATA names a file: neither the data folder nor WebView2's folder can be made.
    testing::TempFolder folder;
    auto blocker = folder / "not-a-folder";
    { std::ofstream(blocker) << "x"; }
    ScopedLocalAppData environment(blocker);

    LauncherProcess launcher;
    EXPECT_EQ(launcher.wait_for_exit(), 1u);
    EXPECT_THAT(launcher.errors(), StartsWith("the WebView2 data folder could not be created ("));
    EXPECT_EQ(find_error_dialog(launcher.id()), nullptr);
}

} // namespace
} // namespace velmora
