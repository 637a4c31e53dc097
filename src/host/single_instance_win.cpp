#include "src/host/single_instance_win.h"

#include "core/system/os_error.h"
#include "core/text/utf.h"
#include "core/text/utf_win.h"

#include <windows.h>
// The shell header needs the declarations of windows.h before it.
#include <shellapi.h>

namespace velmora {
namespace {

constexpr int kFindAttempts = 40;
constexpr DWORD kFindPause = 25;      // ms
constexpr UINT kSendTimeout = 10'000; // ms

// Windows sets no error code when a window procedure or a hook refuses a window, and Wine none
// when the session's desktop is closing as the copy starts: "Success." would then be given as
// the reason, so the user is told what failed instead.
std::string describe_failure(DWORD code, std::string_view what_failed) {
    return code != ERROR_SUCCESS ? describe_os_error(static_cast<int>(code))
                                 : std::string(what_failed);
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        fields.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

class FirstCopy final : public SingleInstance {
public:
    FirstCopy(HANDLE mutex, ActivationHandler on_activation)
        : m_mutex(mutex), m_on_activation(std::move(on_activation)) {}
    ~FirstCopy() override {
        if (m_window) {
            DestroyWindow(m_window);
        }
        if (m_class) {
            UnregisterClassW(m_class_name.c_str(), GetModuleHandleW(nullptr));
        }
        ReleaseMutex(m_mutex);
        CloseHandle(m_mutex);
    }

    Described<void> create_window(const std::wstring& class_name, const std::wstring& title) {
        m_class_name = class_name;
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = &FirstCopy::window_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = m_class_name.c_str();
        // Cleared first, so that a failure which sets no code is not given an earlier call's.
        SetLastError(ERROR_SUCCESS);
        m_class = RegisterClassExW(&window_class);
        if (!m_class) {
            return fail(describe_failure(GetLastError(),
                                         "the launcher's hidden window class could not be "
                                         "registered"));
        }
        // A top-level window rather than a message-only one, because FindWindow, which second
        // copies use, does not see message-only windows. It is never shown.
        SetLastError(ERROR_SUCCESS);
        m_window =
            CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED | WS_EX_TOOLWINDOW,
                            m_class_name.c_str(), title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
        if (!m_window) {
            return fail(describe_failure(GetLastError(),
                                         "the launcher's hidden window could not be created"));
        }
        // A first copy started elevated still hears from second copies started normally, which
        // Windows would otherwise keep from sending it WM_COPYDATA.
        ChangeWindowMessageFilterEx(m_window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
        return {};
    }

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<FirstCopy*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_COPYDATA && self) {
            const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            std::string_view data(static_cast<const char*>(copy->lpData),
                                  copy->lpData ? copy->cbData : 0);
            if (auto forwarded = decode_forwarded(static_cast<unsigned long>(copy->dwData), data)) {
                if (self->m_on_activation) {
                    self->m_on_activation(*forwarded);
                }
                return TRUE;
            }
            return FALSE;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    HANDLE m_mutex;
    ActivationHandler m_on_activation;
    std::wstring m_class_name;
    ATOM m_class = 0;
    HWND m_window = nullptr;
};

std::string current_folder() {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring folder(size, L'\0');
    DWORD written = GetCurrentDirectoryW(size, folder.data());
    if (written == 0 || written >= size) {
        return {};
    }
    folder.resize(written);
    return wide_to_utf8(folder);
}

std::vector<std::string> own_arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list) {
        return arguments;
    }
    for (int i = 0; i < count; ++i) {
        arguments.push_back(wide_to_utf8(list[i]));
    }
    LocalFree(list);
    return arguments;
}

void hand_over(const std::wstring& class_name, const std::wstring& title) {
    HWND first = nullptr;
    for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
        first = FindWindowW(class_name.c_str(), title.c_str());
        if (first) {
            break;
        }
        Sleep(kFindPause);
    }
    if (!first) {
        return;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(first, &process);
    AllowSetForegroundWindow(process);
    std::string payload = encode_forwarded({current_folder(), own_arguments()});
    COPYDATASTRUCT copy{};
    copy.dwData = kCopyDataNulSeparated;
    copy.cbData = static_cast<DWORD>(payload.size());
    copy.lpData = payload.data();
    DWORD_PTR ignored = 0;
    // A first copy that is hung is not waited for: the second one ends at once either way.
    SendMessageTimeoutW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG,
                        kSendTimeout, &ignored);
}

} // namespace

std::string encode_forwarded(const ForwardedCommandLine& command_line) {
    std::string payload = command_line.working_folder;
    for (const auto& argument : command_line.arguments) {
        payload.push_back('\0');
        payload += argument;
    }
    return payload;
}

std::optional<ForwardedCommandLine> decode_forwarded(unsigned long identifier,
                                                     std::string_view data) {
    std::vector<std::string> fields;
    if (identifier == kCopyDataNulSeparated) {
        fields = split(data, '\0');
    } else if (identifier == kCopyDataBarSeparated) {
        fields = split(data.substr(0, data.find('\0')), '|');
    } else {
        return std::nullopt;
    }
    ForwardedCommandLine command_line;
    command_line.working_folder = std::move(fields.front());
    command_line.arguments.assign(std::make_move_iterator(fields.begin() + 1),
                                  std::make_move_iterator(fields.end()));
    return command_line;
}

Described<std::unique_ptr<SingleInstance>> claim_single_instance(std::string_view app_id,
                                                                 ActivationHandler on_activation) {
    std::wstring id = utf8_to_wide(app_id);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, (id + L"-sim").c_str());
    DWORD error = GetLastError();
    // Access denied: the mutex exists and belongs to a copy started with other rights (an
    // elevated one); that is another copy running just the same.
    if (error == ERROR_ALREADY_EXISTS || (!mutex && error == ERROR_ACCESS_DENIED)) {
        if (mutex) {
            CloseHandle(mutex);
        }
        hand_over(id + L"-sic", id + L"-siw");
        return std::unique_ptr<SingleInstance>();
    }
    if (!mutex) {
        return fail(describe_failure(error, "the launcher's session lock could not be created"));
    }
    auto first = std::make_unique<FirstCopy>(mutex, std::move(on_activation));
    if (auto created = first->create_window(id + L"-sic", id + L"-siw"); !created) {
        return fail(created.error());
    }
    return std::unique_ptr<SingleInstance>(std::move(first));
}

} // namespace velmora
