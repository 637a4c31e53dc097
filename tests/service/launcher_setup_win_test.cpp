// The self-update from end to end: the launcher's real setup, built for a newer version, is
// published as the launcher's release; install_launcher_update downloads and starts it, and the
// setup replaces the installed launcher and its uninstall entry's version.

#include "core/text/utf.h"
#include "core/version.h"
#include "src/service/self_update.h"
#include "tests/service/service_fixture.h"
#include "tests/windows/error_dialog_win.h"

#include <functional>
#include <windows.h>

namespace velmora {
namespace {

using ::testing::ElementsAre;

constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tech.velmora.launcher";
// Where the WebView2 Runtime records its version for the user. The setup says when the runtime
// is missing and waits for an answer; the computers the launcher updates itself on have it.
constexpr const wchar_t* kWebView2UserKey =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kWebView2Version[] = L"120.0.2210.144";

// The uninstall entry's text value `name`, or "" when the entry or the value is missing.
std::string entry_value(const wchar_t* name) {
    wchar_t data[1024];
    DWORD size = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS)
        return {};
    return path_to_utf8(std::filesystem::path(std::wstring(data)));
}

// Runs `command_line` and waits for it; its exit code, or -1 when it could not start.
long run_and_wait(std::wstring command_line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

std::wstring quoted(const std::filesystem::path& path) {
    return L"\"" + std::filesystem::path(path).make_preferred().wstring() + L"\"";
}

bool wait_until(const std::function<bool()>& condition) {
    for (int i = 0; i < 240 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return condition();
}

class LauncherSetup : public testing::ServiceTest {
protected:
    // The setup starts the new launcher after an update. A build with the window host stops at
    // its missing-runtime dialog under Wine (no WebView2 Runtime) until someone answers it; close
    // it, so that the uninstaller finds no running copy. A build without the host has ended.
    static void close_restarted_launcher() {
        HWND dialog = nullptr;
        wait_until([&] { return (dialog = testing::find_error_dialog(0)) != nullptr; });
        if (dialog)
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }

    void SetUp() override {
        ServiceTest::SetUp();
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kWebView2UserKey, L"pv", REG_SZ,
                                  kWebView2Version, sizeof(kWebView2Version)),
                  ERROR_SUCCESS);
    }

    std::filesystem::path installed_folder() {
        return path_from_utf8(entry_value(L"InstallLocation"));
    }

    void TearDown() override {
        close_restarted_launcher();
        const auto folder = installed_folder();
        if (!folder.empty()) {
            run_and_wait(quoted(folder / "uninstall.exe") + L" /S");
            wait_until([] { return entry_value(L"DisplayName").empty(); });
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, kWebView2UserKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, kWebView2UserKey);
    }
};

TEST_F(LauncherSetup, TheSelfUpdateRunsTheNewerSetupWhichReplacesTheInstalledLauncher) {
    ASSERT_EQ(run_and_wait(quoted(VELMORA_SETUP_PROGRAM) + L" /S"), 0);
    ASSERT_EQ(entry_value(L"DisplayVersion"), kLauncherVersion);
    const auto program = installed_folder() / "velmora-launcher.exe";
    ASSERT_TRUE(std::filesystem::exists(program));
    std::filesystem::remove(program); // so that only the update can put it back

    // The launcher's data folder lies in LOCALAPPDATA, where the setup looks to learn that the
    // self-update started it.
    _wputenv_s(L"LOCALAPPDATA", (temp / "data").c_str());
    publish(
        {"launcher", VELMORA_NEWER_VERSION, "installer", "--setup", VELMORA_NEWER_SETUP_PROGRAM});
    auto installed = install_launcher_update(state, app);

    ASSERT_TRUE(installed) << installed.error();
    EXPECT_THAT(app.exits(), ElementsAre(0));
    EXPECT_TRUE(wait_until([] { return entry_value(L"DisplayVersion") == VELMORA_NEWER_VERSION; }))
        << "the entry shows " << entry_value(L"DisplayVersion");
    EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(program); }));
    EXPECT_EQ(testing::read_file(program), testing::read_file(VELMORA_LAUNCHER_PROGRAM));
}

} // namespace
} // namespace velmora
