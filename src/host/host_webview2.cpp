// The window host on Windows: a Win32 window with Microsoft Edge WebView2. It mirrors the GTK
// host: the embedded files are served from an app origin through WebResourceRequested, commands
// arrive as web messages and run on worker threads, answers and events go back as web messages,
// and the page is locked down (no dev tools, default context menus, host objects or script
// dialogs; only the app origin may load; new windows and downloads are refused).
//
// Built only with VELMORA_WEBVIEW2=ON, which needs the WebView2 SDK (WebView2.h and
// WebView2LoaderStatic.lib), available on Windows build machines only. The cross build used for
// the Wine lane leaves it out.

#include "core/utf.h"
#include "core/version.h"
#include "src/host/embedded_assets.h"
#include "src/host/page_policy.h"
#include "src/host/single_instance_win.h"
#include "src/host/window_host.h"

#include <windows.h>
// The Windows headers below need the declarations of windows.h before them.
#include <WebView2.h>
#include <commctrl.h>
#include <deque>
#include <dwmapi.h>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <shlwapi.h>
#include <thread>
#include <wrl.h>

using Microsoft::WRL::Callback;
using Microsoft::WRL::ComPtr;

namespace velmora {
namespace {

// WebView2 serves custom content only on http(s) origins; ".localhost" never reaches a network.
constexpr std::wstring_view kOrigin = L"https://app.velmora.localhost";
constexpr UINT kAnswerMessage = WM_APP + 1;
constexpr UINT kEventsMessage = WM_APP + 2;
constexpr UINT kExitMessage = WM_APP + 3;

constexpr std::wstring_view kRuntimeMissing =
    L"Could not find the WebView2 Runtime. Make sure it is installed: you can download it from "
    L"https://developer.microsoft.com/microsoft-edge/webview2/. You may have it installed on "
    L"another user account, but it is not available for this one.";

// The same contract as the GTK host's injected object, over web messages: each call carries an
// id, and the host answers it exactly once with {kind:"answer", id, ok, value}.
constexpr std::wstring_view kBridgeScript = LR"JS((() => {
  const channel = window.chrome.webview;
  const pending = new Map();
  const listeners = new Map();
  let next = 1;
  channel.addEventListener("message", (event) => {
    const message = event.data;
    if (message.kind === "answer") {
      const call = pending.get(message.id);
      pending.delete(message.id);
      if (call) (message.ok ? call.resolve : call.reject)(message.value);
    } else if (message.kind === "event") {
      for (const handler of [...(listeners.get(message.name) ?? [])]) {
        try { handler(message.payload); } catch (error) { console.error(error); }
      }
    }
  });
  const host = {
    invoke(command, args) {
      const id = next++;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        channel.postMessage({ id, command: String(command), args: args === undefined ? {} : args });
      });
    },
    listen(event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = (payload) => handler(payload);
      listeners.get(name).add(entry);
      return Promise.resolve(() => { listeners.get(name)?.delete(entry); });
    },
  };
  Object.defineProperty(window, "__velmoraHost", { value: Object.freeze(host), enumerable: true });
})();)JS";

bool is_app_address(std::wstring_view uri) {
    if (!uri.starts_with(kOrigin)) {
        return false;
    }
    auto rest = uri.substr(kOrigin.size());
    return rest.empty() || rest.front() == L'/' || rest.front() == L'?' || rest.front() == L'#';
}

std::string take_string(LPWSTR text) {
    std::string utf8 = text ? wide_to_utf8(text) : std::string();
    CoTaskMemFree(text);
    return utf8;
}

class WebView2Host final : public AppHandle, public std::enable_shared_from_this<WebView2Host> {
public:
    WebView2Host(const WindowConfig& config, HostServices services)
        : m_config(config), m_services(std::move(services)) {}

    std::expected<int, HostFailure> run();
    void emit(std::string_view event, std::string payload_json) override;
    void request_exit(int status) override;

private:
    static LRESULT CALLBACK window_procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void report_runtime_missing();
    bool create_window();
    void create_webview();
    void on_controller(ComPtr<ICoreWebView2Controller> controller);
    void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
    void receive(ICoreWebView2WebMessageReceivedEventArgs* args);
    void post(const nlohmann::json& message);
    void present();
    void fail_start(HostFailureKind kind, std::string text);

    WindowConfig m_config;
    HostServices m_services;
    HWND m_window = nullptr;
    ComPtr<ICoreWebView2Environment> m_environment;
    ComPtr<ICoreWebView2Controller> m_controller;
    ComPtr<ICoreWebView2> m_view;
    std::optional<HostFailure> m_failure;
    int m_exit_status = 0;

    std::mutex m_mutex; // guards the two queues; filled by workers, drained on the UI thread
    std::deque<nlohmann::json> m_answers;
    std::deque<nlohmann::json> m_events;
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
    auto claim = claim_single_instance(kApplicationId, [this](const ForwardedCommandLine&) {
        present(); // the forwarded folder and arguments are ignored
    });
    if (!claim) {
        return std::unexpected(HostFailure{HostFailureKind::build, claim.error()});
    }
    if (!*claim) {
        return 0; // another copy runs and was asked to show itself
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (!create_window()) {
        return std::unexpected(*m_failure);
    }
    if (auto setup = m_services.setup(*this); !setup) {
        fail_start(HostFailureKind::setup, setup.error());
        return std::unexpected(*m_failure);
    }
    create_webview();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (m_failure) {
        return std::unexpected(*m_failure);
    }
    return m_exit_status;
}

bool WebView2Host::create_window() {
    WNDCLASSEXW window_class{sizeof(window_class)};
    window_class.lpfnWndProc = &WebView2Host::window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = CreateSolidBrush(RGB(20, 22, 28));
    window_class.lpszClassName = L"VelmoraLauncherWindow";
    RegisterClassExW(&window_class);

    UINT dpi = GetDpiForSystem();
    int width = MulDiv(m_config.width, static_cast<int>(dpi), 96);
    int height = MulDiv(m_config.height, static_cast<int>(dpi), 96);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int x = work.left + ((work.right - work.left) - width) / 2;
    int y = work.top + ((work.bottom - work.top) - height) / 2;
    std::wstring title = utf8_to_wide(m_config.title);
    m_window = CreateWindowExW(0, window_class.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, x,
                               y, width, height, nullptr, nullptr, window_class.hInstance, this);
    if (!m_window) {
        m_failure = HostFailure{HostFailureKind::setup, "the main window could not be created"};
        return false;
    }
    BOOL dark = TRUE;
    DwmSetWindowAttribute(m_window, 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof(dark));
    return true;
}

void WebView2Host::create_webview() {
    auto self = shared_from_this();
    HRESULT result = CreateCoreWebView2EnvironmentWithOptions(
        nullptr, nullptr, nullptr,
        Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [self](HRESULT status, ICoreWebView2Environment* environment) -> HRESULT {
                if (status == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
                    self->report_runtime_missing();
                    return S_OK;
                }
                if (FAILED(status) || !environment) {
                    self->fail_start(HostFailureKind::setup, "the web view could not be created");
                    return S_OK;
                }
                self->m_environment = environment;
                return environment->CreateCoreWebView2Controller(
                    self->m_window,
                    Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                        [self](HRESULT created, ICoreWebView2Controller* controller) -> HRESULT {
                            if (FAILED(created) || !controller) {
                                self->fail_start(HostFailureKind::setup,
                                                 "the web view could not be created");
                                return S_OK;
                            }
                            self->on_controller(controller);
                            return S_OK;
                        })
                        .Get());
            })
            .Get());
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        report_runtime_missing();
    } else if (FAILED(result)) {
        fail_start(HostFailureKind::setup, "the web view could not be created");
    }
}

void WebView2Host::report_runtime_missing() {
    TaskDialog(m_window, nullptr, L"Error", nullptr, kRuntimeMissing.data(), TDCBF_OK_BUTTON,
               TD_ERROR_ICON, nullptr);
    fail_start(HostFailureKind::setup, "the WebView2 Runtime is not installed");
}

void WebView2Host::on_controller(ComPtr<ICoreWebView2Controller> controller) {
    m_controller = controller;
    m_controller->get_CoreWebView2(&m_view);
    RECT bounds;
    GetClientRect(m_window, &bounds);
    m_controller->put_Bounds(bounds);

    ComPtr<ICoreWebView2Settings> settings;
    m_view->get_Settings(&settings);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_AreDefaultScriptDialogsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);

    auto self = shared_from_this();
    EventRegistrationToken token;
    std::wstring filter = std::wstring(kOrigin) + L"/*";
    m_view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    m_view->add_WebResourceRequested(
        Callback<ICoreWebView2WebResourceRequestedEventHandler>(
            [self](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                self->serve(args);
                return S_OK;
            })
            .Get(),
        &token);
    m_view->add_NavigationStarting(
        Callback<ICoreWebView2NavigationStartingEventHandler>(
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                bool allowed = uri && is_app_address(uri);
                CoTaskMemFree(uri);
                args->put_Cancel(allowed ? FALSE : TRUE);
                return S_OK;
            })
            .Get(),
        &token);
    m_view->add_NewWindowRequested(
        Callback<ICoreWebView2NewWindowRequestedEventHandler>(
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                args->put_Handled(TRUE); // handled by opening nothing
                return S_OK;
            })
            .Get(),
        &token);
    ComPtr<ICoreWebView2_4> view4;
    if (SUCCEEDED(m_view.As(&view4))) {
        view4->add_DownloadStarting(
            Callback<ICoreWebView2DownloadStartingEventHandler>(
                [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                    args->put_Cancel(TRUE);
                    return S_OK;
                })
                .Get(),
            &token);
    }
    m_view->add_WebMessageReceived(
        Callback<ICoreWebView2WebMessageReceivedEventHandler>(
            [self](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                self->receive(args);
                return S_OK;
            })
            .Get(),
        &token);
    m_view->AddScriptToExecuteOnDocumentCreated(kBridgeScript.data(), nullptr);
    std::wstring address = std::wstring(kOrigin) + L"/" + utf8_to_wide(m_config.page);
    m_view->Navigate(address.c_str());
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
}

void WebView2Host::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    args->get_Request(&request);
    LPWSTR raw = nullptr;
    request->get_Uri(&raw);
    std::string uri = take_string(raw);
    std::string path = uri.substr(std::min(uri.size(), wide_to_utf8(kOrigin).size()));
    path = path.substr(0, path.find_first_of("?#"));
    const EmbeddedFile* file = find_embedded_file(path);
    std::optional<std::string> bytes;
    if (file) {
        if (auto decoded = decode_embedded_file(*file)) {
            bytes = std::move(*decoded);
        }
    }
    std::string body = bytes ? *bytes : std::string("Not found");
    std::string headers =
        "Content-Type: " + std::string(bytes ? mime_type_for(file->path) : "text/plain") +
        "\r\nContent-Security-Policy: " + std::string(kContentSecurityPolicy) +
        "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store";
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                    static_cast<UINT>(body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    m_environment->CreateWebResourceResponse(stream.Get(), bytes ? 200 : 404,
                                             bytes ? L"OK" : L"Not Found",
                                             utf8_to_wide(headers).c_str(), &response);
    args->put_Response(response.Get());
}

void WebView2Host::receive(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    args->get_Source(&source);
    bool from_page = source && is_app_address(source);
    CoTaskMemFree(source);
    LPWSTR raw = nullptr;
    args->get_WebMessageAsJson(&raw);
    auto message = nlohmann::json::parse(take_string(raw), nullptr, false);
    if (!from_page || !message.is_object() || !message.contains("id")) {
        return; // not a call from our page: nothing to answer
    }
    nlohmann::json id = message["id"];
    auto reply = [id](const BridgeAnswer& answer) {
        nlohmann::json out{{"kind", "answer"}, {"id", id}};
        out["ok"] = answer.outcome == BridgeAnswer::Outcome::resolved;
        out["value"] = out["ok"] ? nlohmann::json::parse(answer.text, nullptr, false)
                                 : nlohmann::json(answer.text);
        return out;
    };
    auto command = message.value("command", nlohmann::json()).is_string()
                       ? message["command"].get<std::string>()
                       : std::string();
    auto prepared =
        m_services.prepare(command, message.value("args", nlohmann::json()).dump(), *this);
    if (!prepared) {
        post(reply(BridgeAnswer::rejected(prepared.error())));
        return;
    }
    std::thread([self = shared_from_this(), work = std::move(*prepared), reply] {
        auto answer = reply(run_guarded(work));
        std::lock_guard lock(self->m_mutex);
        self->m_answers.push_back(std::move(answer));
        PostMessageW(self->m_window, kAnswerMessage, 0, 0);
    }).detach();
}

void WebView2Host::post(const nlohmann::json& message) {
    if (m_view) {
        auto text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        m_view->PostWebMessageAsJson(utf8_to_wide(text).c_str());
    }
}

void WebView2Host::emit(std::string_view event, std::string payload_json) {
    nlohmann::json message{{"kind", "event"}, {"name", std::string(event)}};
    message["payload"] = nlohmann::json::parse(payload_json, nullptr, false);
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(message));
    PostMessageW(m_window, kEventsMessage, 0, 0);
}

void WebView2Host::request_exit(int status) {
    if (!m_window || !PostMessageW(m_window, kExitMessage, static_cast<WPARAM>(status), 0)) {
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
        UINT dpi = GetDpiForWindow(window);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize.x = MulDiv(m_config.min_width, static_cast<int>(dpi), 96);
        limits->ptMinTrackSize.y = MulDiv(m_config.min_height, static_cast<int>(dpi), 96);
        return 0;
    }
    case WM_SIZE:
        if (m_controller) {
            RECT bounds;
            GetClientRect(window, &bounds);
            m_controller->put_Bounds(bounds);
        }
        return 0;
    case kAnswerMessage:
    case kEventsMessage: {
        std::deque<nlohmann::json> pending;
        {
            std::lock_guard lock(m_mutex);
            pending.swap(message == kAnswerMessage ? m_answers : m_events);
        }
        for (const auto& item : pending) {
            post(item);
        }
        return 0;
    }
    case kExitMessage:
        m_exit_status = static_cast<int>(wparam);
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        m_controller.Reset();
        m_view.Reset();
        m_window = nullptr;
        PostQuitMessage(0);
        return 0;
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
