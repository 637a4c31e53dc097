// The single-instance hand-off between two real processes: this test is the first copy, a probe
// program started from here is the second.

#include "core/system/os_error.h"
#include "core/text/utf.h"
#include "core/text/utf_win.h"
#include "src/host/single_instance_win.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
// sddl.h needs the declarations of windows.h before it.
#include <sddl.h>

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;

constexpr std::string_view kTestId = "tech.velmora.launcher-test";

std::wstring probe_path() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"single_instance_probe.exe";
}

struct ProbeRun {
    DWORD exit_code = 999;
    std::chrono::milliseconds took{0};
};

// Starts the probe and keeps this thread's messages flowing until it ends, as the launcher's
// window loop would.
ProbeRun run_probe(const std::wstring& arguments, const std::filesystem::path& folder) {
    std::wstring command_line = L"\"" + probe_path() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    auto start = std::chrono::steady_clock::now();
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.wstring().c_str(), &startup, &process)) {
        ADD_FAILURE() << "probe did not start: " << GetLastError();
        return {};
    }
    CloseHandle(process.hThread);
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 30'000, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    ProbeRun run;
    GetExitCodeProcess(process.hProcess, &run.exit_code);
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    CloseHandle(process.hProcess);
    return run;
}

TEST(SingleInstance, SecondCopyHandsOverItsCommandLineAndEndsWithZero) {
    std::vector<ForwardedCommandLine> received;
    auto claim = claim_single_instance(
        kTestId, [&](const ForwardedCommandLine& forwarded) { received.push_back(forwarded); });
    ASSERT_TRUE(claim.has_value()) << claim.error();
    ASSERT_TRUE(*claim) << "this test must be the first copy";

    testing::TempFolder folder;
    auto working = folder / u8"W\u00f6rk folder";
    std::filesystem::create_directories(working);
    auto run = run_probe(L"--unknown-option \"two words\" \u00fcml\u00e4ut \"\"", working);

    EXPECT_EQ(run.exit_code, 0u);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].working_folder, path_to_utf8(working));
    ASSERT_EQ(received[0].arguments.size(), 5u);
    EXPECT_THAT(received[0].arguments[0], EndsWith("single_instance_probe.exe"));
    EXPECT_THAT(std::vector(received[0].arguments.begin() + 1, received[0].arguments.end()),
                ElementsAre("--unknown-option", "two words", "\xC3\xBCml\xC3\xA4ut", ""));
}

TEST(SingleInstance, SecondCopyWaitsAboutASecondForAFirstCopyStillStarting) {
    // The mutex exists but no window does yet: the first copy is still starting.
    std::wstring mutex_name = utf8_to_wide(kTestId) + L"-sim";
    HANDLE mutex = CreateMutexW(nullptr, TRUE, mutex_name.c_str());
    ASSERT_NE(mutex, nullptr);
    testing::TempFolder folder;
    auto run = run_probe(L"", folder.path());
    CloseHandle(mutex);

    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_GE(run.took.count(), 900);
    EXPECT_LT(run.took.count(), 10'000);
}

TEST(SingleInstance, AMutexThatCannotBeOpenedMeansAnotherCopyRuns) {
    // A copy started elevated owns a mutex that a normal start may not open: creating it fails
    // with access denied. Denying everyone every right stands in for that here.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", 1,
                                                                     &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    std::wstring mutex_name = utf8_to_wide(kTestId) + L"-sim";
    HANDLE mutex = CreateMutexW(&attributes, TRUE, mutex_name.c_str());
    LocalFree(descriptor);
    ASSERT_NE(mutex, nullptr);
    HANDLE opened = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, mutex_name.c_str());
    const DWORD open_error = GetLastError();
    if (opened) {
        CloseHandle(opened);
    }
    ASSERT_EQ(opened, nullptr) << "the mutex's rights are not checked here";
    ASSERT_EQ(open_error, static_cast<DWORD>(ERROR_ACCESS_DENIED));

    testing::TempFolder folder;
    auto run = run_probe(L"", folder.path());
    CloseHandle(mutex);
    EXPECT_EQ(run.exit_code, 0u) << "2 means the claim failed, 3 that it claimed the session";
}

TEST(SingleInstance, FirstCopyAcceptsBothPayloadFormsAndIgnoresOthers) {
    std::vector<ForwardedCommandLine> received;
    auto claim = claim_single_instance(
        kTestId, [&](const ForwardedCommandLine& forwarded) { received.push_back(forwarded); });
    ASSERT_TRUE(claim.has_value() && *claim);
    std::wstring id = utf8_to_wide(kTestId);
    HWND window = FindWindowW((id + L"-sic").c_str(), (id + L"-siw").c_str());
    ASSERT_NE(window, nullptr);

    auto send = [&](ULONG_PTR identifier, std::string data) {
        COPYDATASTRUCT copy{identifier, static_cast<DWORD>(data.size()), data.data()};
        return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    };
    EXPECT_TRUE(send(1542, std::string("C:\\w|prog.exe|a b", 17) + std::string("\0|x", 3)));
    EXPECT_FALSE(send(1544, std::string("C:\\w\0prog.exe", 13)));
    EXPECT_TRUE(send(1543, std::string("\0prog.exe\0", 10)));

    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (ForwardedCommandLine{"C:\\w", {"prog.exe", "a b"}}));
    EXPECT_EQ(received[1], (ForwardedCommandLine{"", {"prog.exe", ""}}));
}

// Refuses every window this thread creates while installed, as a hook of another program can:
// Windows then fails the creation without setting an error code.
class WindowRefusal {
public:
    WindowRefusal()
        : m_hook(SetWindowsHookExW(WH_CBT, &WindowRefusal::refuse, nullptr, GetCurrentThreadId())) {
    }
    ~WindowRefusal() { UnhookWindowsHookEx(m_hook); }
    WindowRefusal(const WindowRefusal&) = delete;
    WindowRefusal& operator=(const WindowRefusal&) = delete;
    bool installed() const { return m_hook != nullptr; }

private:
    static LRESULT CALLBACK refuse(int code, WPARAM wparam, LPARAM lparam) {
        return code == HCBT_CREATEWND ? 1 : CallNextHookEx(nullptr, code, wparam, lparam);
    }
    HHOOK m_hook;
};

// The class name the claim registers is already taken in this process.
class TakenClass {
public:
    TakenClass() : m_name(utf8_to_wide(kTestId) + L"-sic") {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = &DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = m_name.c_str();
        m_atom = RegisterClassExW(&window_class);
    }
    ~TakenClass() { UnregisterClassW(m_name.c_str(), GetModuleHandleW(nullptr)); }
    TakenClass(const TakenClass&) = delete;
    TakenClass& operator=(const TakenClass&) = delete;
    bool installed() const { return m_atom != 0; }

private:
    std::wstring m_name;
    ATOM m_atom = 0;
};

// A failure that comes with an error code is described by it, word for word; one that comes
// without says what failed, never "Success.".
TEST(SingleInstance, AFailedClaimSaysWhatFailed) {
    const std::string class_taken = describe_os_error(ERROR_CLASS_ALREADY_EXISTS);
    struct Row {
        const char* name;
        std::function<Described<std::unique_ptr<SingleInstance>>()> claim_under_condition;
        std::string expected;
    };
    const Row rows[] = {
        {"a hook refuses the hidden window",
         [] {
             WindowRefusal refusal;
             EXPECT_TRUE(refusal.installed());
             return claim_single_instance(kTestId, {});
         },
         "the launcher's hidden window could not be created"},
        {"the hidden window's class is taken",
         [] {
             TakenClass taken;
             EXPECT_TRUE(taken.installed());
             return claim_single_instance(kTestId, {});
         },
         class_taken},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto claim = row.claim_under_condition();
        ASSERT_FALSE(claim.has_value());
        EXPECT_EQ(claim.error(), row.expected);
    }
    // The failed claims held the session for nobody: the next one is the first copy.
    auto claim = claim_single_instance(kTestId, {});
    ASSERT_TRUE(claim.has_value()) << claim.error();
    EXPECT_TRUE(*claim);
}

TEST(SingleInstance, PayloadRoundTrips) {
    ForwardedCommandLine line{"C:\\Users\\x", {"C:\\a.exe", "", "\xE2\x82\xAC", "a|b"}};
    EXPECT_EQ(decode_forwarded(1543, encode_forwarded(line)), line);
    EXPECT_EQ(decode_forwarded(7, encode_forwarded(line)), std::nullopt);
}

} // namespace
} // namespace velmora
