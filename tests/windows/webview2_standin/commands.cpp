// The test's orders: one JSON array a line in the file VELMORA_STANDIN_COMMANDS names, read from
// where the last read stopped. Each command is recorded as it runs, so the test finds what the
// host did about it in the lines after.
//
//   ["create-result", hr] ["environment-result", hr] ["controller-result", hr]
//   ["hold", "environment" | "controller"]     keep that completion until ["release"]
//   ["request", uri]                            the page asks for a file
//   ["message", source, value]                  the document at `source` posts `value`
//   ["navigate", uri] ["reload"]                the page goes elsewhere, or the user reloads
//   ["new-window", uri] ["download", uri]
//   ["fail", kind]                              ProcessFailed of that kind
//   ["window", class, "close" | "minimize" | "restore" | "move" | "activate"]
//   ["variable", name]                          records the variable's value in the process now

#include "tests/windows/webview2_standin/standin.h"
#include "tests/windows/webview2_standin/view.h"

#include <deque>

namespace standin {
namespace {

constexpr wchar_t kCommandsVariable[] = L"VELMORA_STANDIN_COMMANDS";

CreationScript g_script;
std::function<void()> g_held;
View* g_view = nullptr;
LONGLONG g_read_up_to = 0;
std::deque<nlohmann::json> g_pending;

// The complete lines appended since the last read.
std::vector<std::string> new_lines() {
    wchar_t path[MAX_PATH];
    const DWORD size = GetEnvironmentVariableW(kCommandsVariable, path, MAX_PATH);
    if (size == 0 || size >= MAX_PATH) {
        return {};
    }
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    LARGE_INTEGER offset;
    offset.QuadPart = g_read_up_to;
    SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        text.append(buffer, read);
    }
    CloseHandle(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    g_read_up_to += static_cast<LONGLONG>(start); // a half-written line waits for its end
    return lines;
}

HRESULT hresult(const nlohmann::json& value) {
    return static_cast<HRESULT>(value.get<std::int64_t>());
}

bool is_creation_setting(const nlohmann::json& command) {
    for (const char* name : {"create-result", "environment-result", "controller-result", "hold"}) {
        if (command[0] == name) {
            return true;
        }
    }
    return false;
}

// The settings of creation; false for anything else.
bool take_creation_setting(const nlohmann::json& command) {
    const auto name = command[0].get<std::string>();
    if (name == "create-result") {
        g_script.create_result = hresult(command[1]);
    } else if (name == "environment-result") {
        g_script.environment_result = hresult(command[1]);
    } else if (name == "controller-result") {
        g_script.controller_result = hresult(command[1]);
    } else if (name == "hold") {
        (command[1] == "environment" ? g_script.hold_environment : g_script.hold_controller) = true;
    } else {
        return false;
    }
    record({"command", command});
    return true;
}

HWND window_of_class(const std::string& name) {
    struct Search {
        std::wstring name;
        HWND found = nullptr;
    } search{wide(name)};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            auto* wanted = reinterpret_cast<Search*>(context);
            wchar_t name_of[256];
            GetClassNameW(window, name_of, 256);
            if (wanted->name == name_of) {
                wanted->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What a user does to the window; the host sees the messages Windows sends for it.
void act_on_window(const std::string& window_class, const std::string& action) {
    HWND window = window_of_class(window_class);
    if (!window) {
        record({"no-window", window_class});
        return;
    }
    if (action == "close") {
        PostMessageW(window, WM_CLOSE, 0, 0);
    } else if (action == "minimize") {
        ShowWindow(window, SW_MINIMIZE);
    } else if (action == "restore") {
        ShowWindow(window, SW_RESTORE);
    } else if (action == "move") {
        RECT frame;
        GetWindowRect(window, &frame);
        SetWindowPos(window, nullptr, frame.left + 16, frame.top + 16, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (action == "activate") {
        SetFocus(nullptr); // focus was elsewhere, as after switching to another program
        SetForegroundWindow(window);
        SetFocus(window);
    }
}

void record_variable(const std::string& name) {
    wchar_t value[1024];
    const DWORD size = GetEnvironmentVariableW(wide(name).c_str(), value, 1024);
    record({"variable", name,
            size > 0 && size < 1024 ? nlohmann::json(utf8(value)) : nlohmann::json()});
}

void run_on_view(const nlohmann::json& command) {
    View* view = current_view();
    if (!view) {
        record({"no-view"});
        return;
    }
    const auto name = command[0].get<std::string>();
    auto text = [&](std::size_t index) { return wide(command.at(index).get<std::string>()); };
    if (name == "request") {
        view->request(text(1));
    } else if (name == "message") {
        view->receive_message(text(1), wide(command.at(2).dump()));
    } else if (name == "navigate") {
        view->start_navigation(text(1), true);
    } else if (name == "reload") {
        view->reload_by_user();
    } else if (name == "new-window") {
        view->open_window(text(1));
    } else if (name == "download") {
        view->start_download(text(1));
    } else if (name == "fail") {
        view->fail(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(command.at(1).get<int>()));
    } else {
        record({"unknown-command", command});
    }
}

void run(const nlohmann::json& command) {
    if (take_creation_setting(command)) {
        return;
    }
    record({"command", command});
    const auto name = command[0].get<std::string>();
    if (name == "release") {
        if (g_held) {
            post_to_ui(std::exchange(g_held, nullptr));
        }
    } else if (name == "window") {
        act_on_window(command.at(1).get<std::string>(), command.at(2).get<std::string>());
    } else if (name == "variable") {
        record_variable(command.at(1).get<std::string>());
    } else {
        run_on_view(command);
    }
}

} // namespace

CreationScript& creation_script() {
    return g_script;
}

void complete_later(bool& hold, std::function<void()> completion) {
    if (hold) {
        hold = false;
        g_held = std::move(completion);
        record({"holding"});
    } else {
        post_to_ui(std::move(completion));
    }
}

void take_commands(bool creation_only) {
    for (const auto& line : new_lines()) {
        auto command = nlohmann::json::parse(line, nullptr, false);
        if (command.is_array() && !command.empty() && command[0].is_string()) {
            g_pending.push_back(std::move(command));
        } else if (!line.empty()) {
            record({"unreadable-command", line});
        }
    }
    while (!g_pending.empty()) {
        if (creation_only && !is_creation_setting(g_pending.front())) {
            return; // actions wait for the loop
        }
        auto command = std::move(g_pending.front());
        g_pending.pop_front();
        if (creation_only) {
            take_creation_setting(command);
        } else {
            try {
                run(command);
            } catch (const nlohmann::json::exception&) {
                record({"unreadable-command", command}); // a missing or mistyped argument
            }
        }
    }
}

View* current_view() {
    return g_view;
}

void set_current_view(View* view) {
    g_view = view;
}

} // namespace standin
