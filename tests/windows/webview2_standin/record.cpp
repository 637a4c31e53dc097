// The record file, the window thread's queue and the count of live objects.

#include "tests/windows/webview2_standin/standin.h"

#include <array>
#include <deque>

namespace standin {
namespace {

constexpr wchar_t kRecordVariable[] = L"VELMORA_STANDIN_RECORD";
// Lies in the WM_APP range, which Windows leaves to applications, so it cannot clash with a system
// message.
constexpr UINT kRunTask = WM_APP + 1;
constexpr UINT_PTR kCommandTimer = 1;
constexpr UINT kCommandPollMs = 50;

// Zero means no thread has been set yet; Windows does not give a running thread that id.
std::atomic<DWORD> g_ui_thread{0};

std::wstring variable(const wchar_t* name) {
    // With no buffer, the call returns the size including the terminator, or 0 when the variable
    // is not set.
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    // The second call returns the length without the terminator, so resize trims it: a 4-character
    // value gives size 5, then length 4.
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// One WriteFile in append mode per line: whole lines, in order, visible to the test at once.
void append_line(const std::string& line) {
    const std::wstring path = variable(kRecordVariable);
    if (path.empty()) {
        return;
    }
    // Append-only access puts each write at the current end of file, and the share flags let a
    // reader or another writer have it open meanwhile. OPEN_ALWAYS creates the file for the first
    // line.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A record that cannot be opened is dropped silently, so the host's call goes on as usual.
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// The queue has no lock, so tasks must be pushed and popped on the same thread.
std::deque<std::function<void()>>& tasks() {
    static std::deque<std::function<void()>> queue;
    return queue;
}

HWND g_queue_window = nullptr;

LRESULT CALLBACK queue_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunTask && !tasks().empty()) {
        // The task leaves the queue before it runs. If it pumps messages itself, a nested kRunTask
        // then takes the next task and not this one again.
        auto task = std::move(tasks().front());
        tasks().pop_front();
        task();
        return 0;
    }
    if (message == WM_TIMER && wparam == kCommandTimer) {
        take_commands(false);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Kind::count comes last in the enum and so sizes both arrays; the names must stay in enum order,
// and a new kind needs its name at the same position.
std::array<std::atomic<int>, static_cast<std::size_t>(Kind::count)> g_live{};
constexpr std::array<const char*, static_cast<std::size_t>(Kind::count)> kKindNames = {
    "environment", "controller", "view", "settings", "request", "response", "event_args"};

} // namespace

void set_ui_thread() {
    DWORD expected = 0;
    // Succeeds only while the value is still 0, so the first caller's thread stays and later calls
    // change nothing.
    g_ui_thread.compare_exchange_strong(expected, GetCurrentThreadId());
}

void record(nlohmann::json line) {
    const DWORD ui = g_ui_thread.load();
    if (ui != 0 && ui != GetCurrentThreadId()) {
        // From another thread, ["Settings.get_IsScriptEnabled"] becomes
        // ["!other-thread","Settings.get_IsScriptEnabled"]. Nothing is marked before set_ui_thread
        // has run.
        line.insert(line.begin(), "!other-thread");
    }
    // Indent -1 keeps the array on one line, and the replace handler substitutes invalid UTF-8
    // where dump would otherwise throw.
    append_line(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string utf8(const wchar_t* text) {
    if (!text || !*text) {
        return {};
    }
    // Length -1 makes the size count the terminator: "é" gives 3, two bytes plus the zero that
    // pop_back removes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the terminator
    return out;
}

nlohmann::json utf8_or_null(const wchar_t* text) {
    // Keeps a null pointer apart from an empty string: the first becomes JSON null, the second "".
    return text ? nlohmann::json(utf8(text)) : nlohmann::json();
}

std::wstring wide(const std::string& text) {
    // The conversion rejects a length of 0, so empty text has to return early.
    if (text.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

LPWSTR co_string(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy) {
        wcscpy(copy, text.c_str());
    }
    return copy;
}

void start_ui() {
    // Makes repeated calls harmless: one window and one timer serve the whole process.
    if (g_queue_window) {
        return;
    }
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &queue_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"WebView2StandInQueue";
    RegisterClassExW(&window_class);
    g_queue_window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0,
                                     HWND_MESSAGE, nullptr, window_class.hInstance, nullptr);
    SetTimer(g_queue_window, kCommandTimer, kCommandPollMs, nullptr);
}

void post_to_ui(std::function<void()> task) {
    tasks().push_back(std::move(task));
    // One message per task, which queue_procedure matches by taking the front, so tasks run in
    // posting order. start_ui must come first, since without a window the message reaches no
    // window procedure.
    PostMessageW(g_queue_window, kRunTask, 0, 0);
}

void object_created(Kind kind) {
    ++g_live[static_cast<std::size_t>(kind)];
}

void object_destroyed(Kind kind) {
    --g_live[static_cast<std::size_t>(kind)];
}

void record_live_objects() {
    nlohmann::json live = nlohmann::json::object();
    for (std::size_t kind = 0; kind < g_live.size(); ++kind) {
        // Every kind is written, including those at zero.
        live[kKindNames[kind]] = g_live[kind].load();
    }
    record({"live-objects", live});
}

} // namespace standin
