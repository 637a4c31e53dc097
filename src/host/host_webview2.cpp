// The window host on Windows: a Win32 window with Microsoft Edge WebView2. It mirrors the GTK
// host: the embedded files are served from the page origin through WebResourceRequested,
// commands arrive as web messages and run on worker threads, answers and events go back as web
// messages, and the page is locked down (no dev tools, default context menus, host objects or
// script dialogs; only the page origin may load; new windows and downloads are refused).
//
// The SDK's loader is opened at run time (webview2_loader_win.h); COM handlers come from
// com_handler_win.h because mingw-w64 has no WRL beyond ComPtr.

#include "core/records/catalog.h"
#include "core/system/os_error.h"
#include "core/text/utf.h"
#include "core/text/utf_win.h"
#include "core/version.h"
#include "src/host/bridge_script.h"
#include "src/host/call_dispatcher.h"
#include "src/host/com_handler_win.h"
#include "src/host/dpi_win.h"
#include "src/host/host_sentences.h"
#include "src/host/page_policy.h"
#include "src/host/page_response.h"
#include "src/host/process_failure_policy.h"
#include "src/host/single_instance_win.h"
#include "src/host/task_dialog_win.h"
#include "src/host/webview2_failure_text_win.h"
#include "src/host/webview2_loader_win.h"
#include "src/host/window_geometry.h"
#include "src/host/window_host.h"
#include "src/resources/resource_ids.h"

#include <windows.h>
// The Windows headers below need the declarations of windows.h before them.
#include <WebView2.h>
#include <commctrl.h>
#include <cwchar>
#include <dwmapi.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <shlwapi.h>
#include <string>
#include <system_error>

using Microsoft::WRL::ComPtr;

namespace velmora {
namespace {

// The call dispatcher has answers or events waiting.
constexpr UINT kDispatchMessage = WM_APP + 1;
constexpr UINT kExitMessage = WM_APP + 3;
// Dialogs the engine's events lead to, shown from the window's own loop rather than inside the
// engine's callback.
constexpr UINT kAskReloadMessage = WM_APP + 4;
constexpr UINT kGiveUpMessage = WM_APP + 5;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kWindowExtendedStyle = 0;
constexpr wchar_t kWindowClass[] = L"VelmoraLauncherWindow";

// The page's own background (WindowConfig::background, 0xRRGGBB) in the three forms Windows
// wants it: the window's brush, WebView2's DefaultBackgroundColor and its start-up variable.
BYTE red_of(std::uint32_t rgb) {
    return static_cast<BYTE>((rgb >> 16) & 0xFF);
}
BYTE green_of(std::uint32_t rgb) {
    return static_cast<BYTE>((rgb >> 8) & 0xFF);
}
BYTE blue_of(std::uint32_t rgb) {
    return static_cast<BYTE>(rgb & 0xFF);
}
COLORREF window_colour(std::uint32_t rgb) {
    return RGB(red_of(rgb), green_of(rgb), blue_of(rgb));
}
COREWEBVIEW2_COLOR view_colour(std::uint32_t rgb) {
    return COREWEBVIEW2_COLOR{255, red_of(rgb), green_of(rgb), blue_of(rgb)};
}
// Read by WebView2 when the environment is created; unlike DefaultBackgroundColor it also
// colours the very first frame (no white flash). Opaque, alpha first: "FFRRGGBB".
constexpr wchar_t kBackgroundVariable[] = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
std::wstring background_variable_value(std::uint32_t rgb) {
    wchar_t text[9];
    swprintf(text, 9, L"FF%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

// DWMWA_USE_IMMERSIVE_DARK_MODE: 20 from Windows 10 20H1 on, 19 before; older mingw headers lack
// the name.
constexpr DWORD kDarkModeAttribute = 20;
constexpr DWORD kDarkModeAttributeBefore20H1 = 19;

// What the dialog's host_sentences::kPageKeptFailing says, on standard error.
constexpr std::string_view kKeptFailingText =
    "the web view kept failing and the launcher had to close";

// Sets an environment variable for the engine to read at creation, and puts the previous value
// (or its absence) back afterwards, so that the programs the launcher starts never inherit it.
class EnvironmentOverride {
public:
    void set(const wchar_t* name, const std::wstring& value) {
        restore();
        DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
        if (size > 0) {
            std::wstring previous(size, L'\0');
            previous.resize(GetEnvironmentVariableW(name, previous.data(), size));
            m_previous = std::move(previous);
        } else {
            m_previous.reset();
        }
        m_name = name;
        SetEnvironmentVariableW(name, value.c_str());
    }
    void restore() {
        if (m_name) {
            SetEnvironmentVariableW(m_name, m_previous ? m_previous->c_str() : nullptr);
            m_name = nullptr;
        }
    }

private:
    const wchar_t* m_name = nullptr;
    std::optional<std::wstring> m_previous;
};

EngineFailure engine_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
        return EngineFailure::browser_exited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        return EngineFailure::renderer_exited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
        return EngineFailure::renderer_unresponsive;
    default:
        return EngineFailure::helper_exited; // frames, GPU, utilities: they restart themselves
    }
}

// The bridge's transport: web messages. Each call carries an id and the host answers it exactly
// once with {kind:"answer", id, ok, value}: value is the result's JSON text or the failure
// sentence. Events arrive as {kind:"event", name, payload}.
constexpr std::string_view kPostFactory = R"JS((dispatch, failure) => {
  const channel = window.chrome.webview;
  const pending = new Map();
  let next = 1;
  channel.addEventListener("message", (event) => {
    const message = event.data;
    if (message.kind === "answer") {
      const call = pending.get(message.id);
      pending.delete(message.id);
      if (call) (message.ok ? call.resolve : call.reject)(message.value);
    } else if (message.kind === "event") {
      dispatch(message.name, message.payload);
    }
  });
  return (call) => new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, { resolve, reject });
    try {
      channel.postMessage({ id, command: call.command, args: call.args });
    } catch (error) {
      pending.delete(id);
      reject(failure);
    }
  });
})JS";

bool is_app_address(std::string_view uri) {
    return is_page_address(uri, kWebView2PageOrigin);
}

std::string take_string(LPWSTR text) {
    std::string utf8 = text ? wide_to_utf8(text) : std::string();
    CoTaskMemFree(text);
    return utf8;
}

// A window refused by a hook, or by Wine while the session's desktop closes, leaves no code:
// "Success." is no reason, so the sentence then ends at what failed.
std::string main_window_failure_text(DWORD code) {
    std::string text = "the main window could not be created";
    if (code != ERROR_SUCCESS) {
        text += " (" + describe_os_error(static_cast<int>(code)) + ")";
    }
    return text;
}

// COM for the window's thread, released on every way out of run().
class ComApartment {
public:
    ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_result)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};

// {data folder}\WebView2: WebView2 keeps its profile there instead of beside the program, which
// is not writable when the launcher is installed under Program Files.
Described<std::filesystem::path> prepare_user_data_folder() {
    auto data_folder = resolve_data_folder();
    if (!data_folder) {
        return fail(data_folder.error());
    }
    auto folder = *data_folder / L"WebView2";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return fail("the WebView2 data folder could not be created (" + describe_os_error(error) +
                    ")");
    }
    return folder;
}

class WebView2Host final : public AppHandle,
                           public WindowThread,
                           public std::enable_shared_from_this<WebView2Host> {
public:
    WebView2Host(const WindowConfig& config, HostServices services)
        : m_config(config), m_services(std::move(services)) {}

    std::expected<int, HostFailure> run();
    void emit(std::string_view event, std::string payload_json) override;
    void request_exit(int status) override;
    void deliver_event(const std::string& name, const std::string& payload_json) override;
    void wake() override;

private:
    static LRESULT CALLBACK window_procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    WindowPlacement placement_on(HMONITOR monitor) const;
    bool create_window();
    void create_webview();
    HRESULT on_environment(HRESULT status, ICoreWebView2Environment* environment);
    HRESULT on_controller(HRESULT status, ICoreWebView2Controller* controller);
    void configure_view();
    void add_event_handlers();
    void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
    void ask_to_reload();
    void report_creation_failure(HRESULT result);
    void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
    void receive(ICoreWebView2WebMessageReceivedEventArgs* args);
    void post(const nlohmann::json& message);
    void post_to_window(UINT message, WPARAM wparam);
    void present();
    void focus_view();
    void resize_view();
    void close_view();
    void fail_start(HostFailureKind kind, std::string text);

    WindowConfig m_config;
    HostServices m_services;
    HWND m_window = nullptr; // written on the window's thread under m_mutex; workers read it
    std::filesystem::path m_user_data_folder;
    ComPtr<ICoreWebView2Environment> m_environment;
    ComPtr<ICoreWebView2Controller> m_controller;
    ComPtr<ICoreWebView2> m_view;
    EnvironmentOverride m_background_variable;
    ProcessFailurePolicy m_failure_policy;
    bool m_asking_to_reload = false;
    std::optional<HostFailure> m_failure;
    int m_exit_status = 0;

    std::mutex m_mutex; // guards m_window for other threads
    std::shared_ptr<CallDispatcher> m_calls;
};

void WebView2Host::fail_start(HostFailureKind kind, std::string text) {
    if (!m_failure) {
        m_failure = HostFailure{kind, std::move(text)};
    }
    if (m_window) {
        DestroyWindow(m_window);
    }
}

std::expected<int, HostFailure> WebView2Host::run() {
    // Before any window exists, the single-instance one included.
    request_per_monitor_dpi_awareness();
    auto claim = claim_single_instance(kApplicationId, [this](const ForwardedCommandLine&) {
        present(); // the forwarded folder and arguments are ignored
    });
    if (!claim) {
        return std::unexpected(HostFailure{HostFailureKind::build, claim.error()});
    }
    if (!*claim) {
        return 0; // another copy runs and was asked to show itself
    }
    m_calls = CallDispatcher::create(m_services.prepare, weak_from_this());
    ComApartment apartment;
    if (FAILED(apartment.result())) {
        return std::unexpected(
            HostFailure{HostFailureKind::build, "COM could not be initialised (" +
                                                    describe_os_error(apartment.result()) + ")"});
    }
    if (!create_window()) {
        return std::unexpected(*m_failure);
    }
    if (auto setup = m_services.setup(*this); !setup) {
        fail_start(HostFailureKind::setup, setup.error());
        return std::unexpected(*m_failure);
    }
    if (auto folder = prepare_user_data_folder(); folder) {
        m_user_data_folder = std::move(*folder);
    } else {
        fail_start(HostFailureKind::setup, folder.error());
        return std::unexpected(*m_failure);
    }
    create_webview();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The loop can end without WM_DESTROY when the window never existed; and every COM object
    // goes before the apartment does.
    m_calls->close();
    close_view();
    m_environment.Reset();
    if (m_failure) {
        return std::unexpected(*m_failure);
    }
    return m_exit_status;
}

WindowPlacement WebView2Host::placement_on(HMONITOR monitor) const {
    MONITORINFO monitor_info{};
    monitor_info.cbSize = sizeof(monitor_info);
    GetMonitorInfoW(monitor, &monitor_info);
    const RECT& work = monitor_info.rcWork;
    const unsigned dpi = dpi_for_monitor(monitor);
    return place_window({m_config.width, m_config.height},
                        {m_config.min_width, m_config.min_height}, dpi,
                        frame_insets(kWindowStyle, kWindowExtendedStyle, dpi),
                        {work.left, work.top, work.right, work.bottom});
}

bool WebView2Host::create_window() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &WebView2Host::window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = CreateSolidBrush(window_colour(m_config.background));
    window_class.lpszClassName = kWindowClass;
    window_class.hIcon =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(VELMORA_IDI_APPLICATION),
                                      IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    window_class.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(VELMORA_IDI_APPLICATION), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    RegisterClassExW(&window_class);

    // The primary monitor, where a program started from the shell opens.
    const auto placed = placement_on(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    std::wstring title = utf8_to_wide(m_config.title);
    // Cleared first: a refused window sets no code, and an earlier call's is no reason.
    SetLastError(ERROR_SUCCESS);
    HWND window = CreateWindowExW(kWindowExtendedStyle, kWindowClass, title.c_str(), kWindowStyle,
                                  placed.frame.left, placed.frame.top, placed.frame.width(),
                                  placed.frame.height(), nullptr, nullptr, instance, this);
    if (!window) {
        m_failure = HostFailure{HostFailureKind::setup, main_window_failure_text(GetLastError())};
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_window = window;
    }
    BOOL dark = TRUE;
    if (FAILED(DwmSetWindowAttribute(window, kDarkModeAttribute, &dark, sizeof(dark)))) {
        DwmSetWindowAttribute(window, kDarkModeAttributeBefore20H1, &dark, sizeof(dark));
    }
    return true;
}

void WebView2Host::create_webview() {
    auto create_environment = load_webview2_loader();
    if (!create_environment) {
        report_creation_failure(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        return;
    }
    m_background_variable.set(kBackgroundVariable, background_variable_value(m_config.background));
    auto self = shared_from_this();
    auto handler = make_com_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [self](HRESULT status, ICoreWebView2Environment* environment) {
            return self->on_environment(status, environment);
        });
    HRESULT result =
        (*create_environment)(nullptr, m_user_data_folder.c_str(), nullptr, handler.Get());
    if (FAILED(result)) {
        m_background_variable.restore();
        report_creation_failure(result);
    }
}

HRESULT WebView2Host::on_environment(HRESULT status, ICoreWebView2Environment* environment) {
    // The engine has read the variable by now.
    m_background_variable.restore();
    if (!m_window) {
        return S_OK; // the window was closed meanwhile
    }
    if (FAILED(status) || !environment) {
        report_creation_failure(FAILED(status) ? status : E_POINTER);
        return S_OK;
    }
    m_environment = environment;
    auto self = shared_from_this();
    return environment->CreateCoreWebView2Controller(
        m_window, make_com_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                      [self](HRESULT created, ICoreWebView2Controller* controller) {
                          return self->on_controller(created, controller);
                      })
                      .Get());
}

HRESULT WebView2Host::on_controller(HRESULT status, ICoreWebView2Controller* controller) {
    if (!m_window) {
        // The window was closed meanwhile: the new view has nothing to draw into.
        if (controller) {
            controller->Close();
        }
        return S_OK;
    }
    if (FAILED(status) || !controller) {
        report_creation_failure(FAILED(status) ? status : E_POINTER);
        return S_OK;
    }
    m_controller = controller;
    if (auto coloured =
            query_interface<ICoreWebView2Controller2>(controller, IID_ICoreWebView2Controller2)) {
        coloured->put_DefaultBackgroundColor(view_colour(m_config.background));
    }
    if (HRESULT got = m_controller->get_CoreWebView2(&m_view); FAILED(got) || !m_view) {
        report_creation_failure(FAILED(got) ? got : E_POINTER);
        return S_OK;
    }
    resize_view();
    configure_view();
    add_event_handlers();
    m_view->AddScriptToExecuteOnDocumentCreated(utf8_to_wide(bridge_script(kPostFactory)).c_str(),
                                                nullptr);
    std::wstring address =
        utf8_to_wide(std::string(kWebView2PageOrigin) + "/" + std::string(m_config.page));
    m_view->Navigate(address.c_str());
    present();
    focus_view();
    return S_OK;
}

void WebView2Host::configure_view() {
    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(m_view->get_Settings(&settings)) || !settings) {
        return;
    }
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    // Newer settings: an older runtime without them keeps its defaults.
    if (auto keys =
            query_interface<ICoreWebView2Settings3>(settings.Get(), IID_ICoreWebView2Settings3)) {
        keys->put_AreBrowserAcceleratorKeysEnabled(FALSE); // reload, print, find, zoom keys
    }
    if (auto pinch =
            query_interface<ICoreWebView2Settings5>(settings.Get(), IID_ICoreWebView2Settings5)) {
        pinch->put_IsPinchZoomEnabled(FALSE);
    }
    if (auto swipe =
            query_interface<ICoreWebView2Settings6>(settings.Get(), IID_ICoreWebView2Settings6)) {
        swipe->put_IsSwipeNavigationEnabled(FALSE);
    }
}

void WebView2Host::add_event_handlers() {
    auto self = shared_from_this();
    EventRegistrationToken token;
    std::wstring filter = utf8_to_wide(std::string(kWebView2PageOrigin) + "/*");
    m_view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    m_view->add_WebResourceRequested(
        make_com_handler<ICoreWebView2WebResourceRequestedEventHandler>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [self](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                self->serve(args);
                return S_OK;
            })
            .Get(),
        &token);
    m_view->add_NavigationStarting(
        make_com_handler<ICoreWebView2NavigationStartingEventHandler>(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [self](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                const bool allowed = is_app_address(take_string(uri));
                args->put_Cancel(allowed ? FALSE : TRUE);
                if (allowed) {
                    self->m_calls->page_load_started(); // a load or reload of the page
                }
                return S_OK;
            })
            .Get(),
        &token);
    m_view->add_NewWindowRequested(
        make_com_handler<ICoreWebView2NewWindowRequestedEventHandler>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                args->put_Handled(TRUE); // handled by opening nothing
                return S_OK;
            })
            .Get(),
        &token);
    if (auto view4 = query_interface<ICoreWebView2_4>(m_view.Get(), IID_ICoreWebView2_4)) {
        view4->add_DownloadStarting(
            make_com_handler<ICoreWebView2DownloadStartingEventHandler>(
                IID_ICoreWebView2DownloadStartingEventHandler,
                [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                    args->put_Cancel(TRUE);
                    return S_OK;
                })
                .Get(),
            &token);
    }
    m_view->add_WebMessageReceived(
        make_com_handler<ICoreWebView2WebMessageReceivedEventHandler>(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [self](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                self->receive(args);
                return S_OK;
            })
            .Get(),
        &token);
    m_view->add_ProcessFailed(
        make_com_handler<ICoreWebView2ProcessFailedEventHandler>(
            IID_ICoreWebView2ProcessFailedEventHandler,
            [self](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                self->on_process_failed(args);
                return S_OK;
            })
            .Get(),
        &token);
}

void WebView2Host::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) {
        return;
    }
    switch (m_failure_policy.on_failure(engine_failure(kind), ProcessFailurePolicy::Clock::now())) {
    case FailureResponse::ignore:
        return;
    case FailureResponse::reload:
        if (m_view) {
            m_view->Reload();
        }
        return;
    case FailureResponse::recreate_view:
        // The controller died with the browser process: build a new one.
        close_view();
        create_webview();
        return;
    case FailureResponse::ask_user:
        post_to_window(kAskReloadMessage, 0);
        return;
    case FailureResponse::give_up:
        post_to_window(kGiveUpMessage, 0);
        return;
    }
}

void WebView2Host::ask_to_reload() {
    if (m_asking_to_reload) {
        return; // the question is already on screen
    }
    m_asking_to_reload = true;
    const bool reload = ask_to_reload_page(m_window, utf8_to_wide(m_config.title));
    m_asking_to_reload = false;
    if (reload && m_view) {
        m_view->Reload();
    }
}

void WebView2Host::report_creation_failure(HRESULT result) {
    // No owner: the main window is still hidden, and the dialog must show on its own.
    show_error_dialog(nullptr, webview_failure_dialog_text(result, m_user_data_folder));
    fail_start(HostFailureKind::setup, webview_failure_log_text(result));
}

void WebView2Host::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request)) || !request || !m_environment) {
        return;
    }
    LPWSTR raw = nullptr;
    request->get_Uri(&raw);
    PageResponse page = page_response(take_string(raw), kWebView2PageOrigin);
    std::string headers;
    for (const auto& [name, value] : page.headers) {
        headers += (headers.empty() ? "" : "\r\n") + std::string(name) + ": " + value;
    }
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(page.body.data()),
                                    static_cast<UINT>(page.body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    m_environment->CreateWebResourceResponse(stream.Get(), page.status,
                                             utf8_to_wide(page.reason).c_str(),
                                             utf8_to_wide(headers).c_str(), &response);
    args->put_Response(response.Get());
}

void WebView2Host::wake() {
    post_to_window(kDispatchMessage, 0);
}

void WebView2Host::receive(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    args->get_Source(&source);
    bool from_page = is_app_address(take_string(source));
    LPWSTR raw = nullptr;
    args->get_WebMessageAsJson(&raw);
    auto message = nlohmann::json::parse(take_string(raw), nullptr, false);
    if (!from_page || !message.is_object() || !message.contains("id")) {
        return; // not a call from our page: nothing to answer
    }
    // The result travels as JSON text that the bridge parses, as on every host, so the page
    // sees exactly what the service wrote.
    auto reply = [this, id = message["id"]](const BridgeAnswer& answer) {
        bool ok = answer.outcome == BridgeAnswer::Outcome::resolved;
        std::string value =
            ok || !answer.text.empty() ? answer.text : std::string(kUnexpectedFailure);
        post(nlohmann::json{{"kind", "answer"}, {"id", id}, {"ok", ok}, {"value", value}});
    };
    m_calls->submit(message, std::move(reply), *this);
}

void WebView2Host::deliver_event(const std::string& name, const std::string& payload_json) {
    nlohmann::json message{{"kind", "event"}, {"name", name}};
    message["payload"] = nlohmann::json::parse(payload_json, nullptr, false);
    post(message);
}

void WebView2Host::post(const nlohmann::json& message) {
    if (m_view) {
        auto text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        m_view->PostWebMessageAsJson(utf8_to_wide(text).c_str());
    }
}

// Safe from any thread: the window handle is read under the lock WM_DESTROY clears it under, so
// a worker never posts to a handle that was destroyed (and perhaps reused) meanwhile.
void WebView2Host::post_to_window(UINT message, WPARAM wparam) {
    std::lock_guard lock(m_mutex);
    if (m_window) {
        PostMessageW(m_window, message, wparam, 0);
    }
}

void WebView2Host::emit(std::string_view event, std::string payload_json) {
    m_calls->emit(event, std::move(payload_json));
}

void WebView2Host::request_exit(int status) {
    bool posted = false;
    {
        std::lock_guard lock(m_mutex);
        posted = m_window &&
                 PostMessageW(m_window, kExitMessage, static_cast<WPARAM>(status), 0) != FALSE;
    }
    if (!posted) {
        ExitProcess(static_cast<UINT>(status));
    }
}

void WebView2Host::present() {
    if (!m_window) {
        return;
    }
    if (IsIconic(m_window)) {
        ShowWindow(m_window, SW_RESTORE);
    }
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
}

// Keyboard focus into the page: without it Tab does nothing and a screen reader sees nothing
// until the page is clicked.
void WebView2Host::focus_view() {
    if (m_controller) {
        m_controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
}

void WebView2Host::resize_view() {
    if (m_controller && m_window) {
        RECT bounds;
        GetClientRect(m_window, &bounds);
        m_controller->put_Bounds(bounds);
    }
}

// The controller goes before the window it draws into.
void WebView2Host::close_view() {
    m_view.Reset();
    if (m_controller) {
        m_controller->Close();
        m_controller.Reset();
    }
}

LRESULT CALLBACK WebView2Host::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WebView2Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->handle(window, message, wparam, lparam)
                : DefWindowProcW(window, message, wparam, lparam);
}

LRESULT WebView2Host::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETMINMAXINFO: {
        // The minimum is the client area's, the frame on top of it, and no larger than the work
        // area of the monitor the window is on: a larger one would push it off the screen.
        const auto minimum =
            placement_on(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)).minimum_frame;
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize.x = minimum.width;
        limits->ptMinTrackSize.y = minimum.height;
        return 0;
    }
    case WM_DPICHANGED: {
        // Windows suggests the rectangle that keeps the window's size in the new scale.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        resize_view();
        return 0;
    }
    case WM_SIZE:
        // A minimised window hides the view, so the engine stops drawing and lowers its timers.
        if (m_controller) {
            m_controller->put_IsVisible(wparam == SIZE_MINIMIZED ? FALSE : TRUE);
        }
        resize_view();
        return 0;
    case WM_MOVE:
    case WM_MOVING:
        // Tooltips, pop-ups and the accessibility tree follow the window.
        if (m_controller) {
            m_controller->NotifyParentWindowPositionChanged();
        }
        return DefWindowProcW(window, message, wparam, lparam);
    case WM_SETFOCUS:
        focus_view();
        return 0;
    case kAskReloadMessage:
        ask_to_reload();
        return 0;
    case kGiveUpMessage:
        show_error_dialog(window, std::wstring(host_sentences::kPageKeptFailing));
        fail_start(HostFailureKind::setup, std::string(kKeptFailingText));
        return 0;
    case kDispatchMessage:
        m_calls->run_pending();
        return 0;
    case kExitMessage:
        m_exit_status = static_cast<int>(wparam);
        DestroyWindow(window);
        return 0;
    case WM_DESTROY: {
        m_calls->close();
        close_view();
        std::lock_guard lock(m_mutex);
        m_window = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

std::expected<int, HostFailure> run_window_host(const WindowConfig& config, HostServices services,
                                                int /*argc*/, char** /*argv*/) {
    auto host = std::make_shared<WebView2Host>(config, std::move(services));
    return host->run();
}

} // namespace velmora
