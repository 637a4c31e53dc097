// The environment, the responses the host builds through it, and the loader's one entry point.

#include "tests/windows/webview2_standin/controller.h"
#include "tests/windows/webview2_standin/standin.h"

namespace standin {
namespace {

// Only read and recorded when an environment is asked for. It does not change the colour a new
// controller starts with.
constexpr wchar_t kBackgroundVariable[] = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Holds what the host passed for one web resource: its own copies of the texts and a counted
// reference to the body stream. The body is not read at construction but when content() is called,
// so a stream or status put in the meantime is the one that counts.
class Response final : public ComObject<ICoreWebView2WebResourceResponse> {
public:
    // A std::wstring may not be built from a null pointer, so a missing reason or header text
    // becomes an empty one.
    Response(IStream* content, int status, const wchar_t* reason, const wchar_t* headers)
        : ComObject(Kind::response, "Response", {&IID_ICoreWebView2WebResourceResponse}),
          m_content(content), m_status(status), m_reason(reason ? reason : L""),
          m_headers(headers ? headers : L"") {}

    // The engine reads the body from where the stream stands.
    ResponseContent content() const {
        ResponseContent out{m_status, m_reason, m_headers, {}};
        // A response without a stream is valid, such as a bare 404: status, reason and headers go
        // out with an empty body.
        if (!m_content) {
            return out;
        }
        char buffer[16384];
        ULONG read = 0;
        // The end of a stream may come as S_FALSE, which SUCCEEDED accepts, so the byte count has
        // to end the loop as well. A memory stream of 20000 bytes gives 16384, then 3616, then 0.
        // Reading moves the stream on, so a second call finds no body unless the host rewinds it.
        while (SUCCEEDED(m_content->Read(buffer, sizeof(buffer), &read)) && read > 0) {
            out.body.append(buffer, read);
        }
        return out;
    }

    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
        called("get_Content");
        return give(m_content, content);
    }
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
        called("put_Content", {content != nullptr});
        m_content = content;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override {
        return unused("get_Headers");
    }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
        called("get_StatusCode");
        return status ? (*status = m_status, S_OK) : E_POINTER;
    }
    HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
        called("put_StatusCode", {status});
        m_status = status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
        called("get_ReasonPhrase");
        return reason ? (*reason = co_string(m_reason), S_OK) : E_POINTER;
    }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override {
        called("put_ReasonPhrase", {utf8_or_null(reason)});
        m_reason = reason ? reason : L"";
        return S_OK;
    }

private:
    ComPtr<IStream> m_content;
    int m_status;
    std::wstring m_reason;
    std::wstring m_headers;
};

class Environment final : public ComObject<ICoreWebView2Environment> {
public:
    Environment() : ComObject(Kind::environment, "Environment", {&IID_ICoreWebView2Environment}) {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        // WebView2 is bound to the thread that owns the window. The answer is only reported:
        // creation goes on when it is false, as it is for a null parent.
        const bool window_of_this_thread =
            parent && GetWindowThreadProcessId(parent, nullptr) == GetCurrentThreadId();
        called("CreateCoreWebView2Controller", {window_of_this_thread, handler != nullptr});
        if (!handler) {
            return E_POINTER;
        }
        auto& script = creation_script();
        // Copied now, so a controller-result order that arrives while the completion is held does
        // not change this one.
        const HRESULT status = script.controller_result;
        ComPtr<ICoreWebView2Controller2> controller;
        // With a failing result the handler gets that code and a null controller.
        if (SUCCEEDED(status)) {
            controller = make_controller(parent);
        }
        // The hold flag goes by reference because complete_later clears it: one hold order delays
        // one completion. The lambda's ComPtrs keep the handler and the controller alive after
        // this call has returned.
        complete_later(
            script.hold_controller,
            [done = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(handler),
             status, controller] {
                const HRESULT answered = done->Invoke(status, controller.Get());
                // Written after Invoke, so anything recorded while the host's handler runs stands
                // before this line.
                record({"completed", "controller", status, answered});
            });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** response) override {
        called("CreateWebResourceResponse",
               {content != nullptr, status, utf8_or_null(reason), utf8_or_null(headers)});
        return give(make<Response>(content, status, reason, headers), response);
    }

    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override {
        return unused("get_BrowserVersionString");
    }
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
        ICoreWebView2NewBrowserVersionAvailableEventHandler*, EventRegistrationToken*) override {
        return unused("add_NewBrowserVersionAvailable");
    }
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
        return unused("remove_NewBrowserVersionAvailable");
    }
};

#pragma GCC diagnostic pop

nlohmann::json background_variable() {
    wchar_t value[64];
    const DWORD size = GetEnvironmentVariableW(kBackgroundVariable, value, 64);
    // A value of 63 characters just fits beside its terminator. For 64 the call returns 65, the
    // size it needs, and the record gets null, as it does for an unset variable.
    return size > 0 && size < 64 ? nlohmann::json(utf8(value)) : nlohmann::json();
}

} // namespace

// Only the environment makes responses, so a response the host hands back is one of ours.
ResponseContent response_content(ICoreWebView2WebResourceResponse* response) {
    // The cast is unchecked, so the pointer must not be null.
    return static_cast<Response*>(response)->content();
}

} // namespace standin

using namespace standin;

// The options and the background variable are recorded as the engine would read them now.
STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    set_ui_thread();
    start_ui();
    // Has to come before the script is read, so that orders already in the file shape this
    // creation. It stops at the first order that is not a creation setting: with create-result,
    // reload, hold in the file, only create-result applies here and the other two stay queued.
    take_commands(true);
    // Recorded ahead of the checks, so a call that is refused leaves its line too.
    record({"CreateCoreWebView2EnvironmentWithOptions", utf8_or_null(browser_folder),
            utf8_or_null(user_data_folder), options != nullptr, handler != nullptr,
            background_variable()});
    if (!handler) {
        return E_POINTER;
    }
    auto& script = creation_script();
    // This failure is the call's own return value and the handler is never invoked. A failing
    // environment_result instead reaches the host through the handler, after this call has
    // returned S_OK.
    if (FAILED(script.create_result)) {
        return script.create_result;
    }
    const HRESULT status = script.environment_result;
    ComPtr<ICoreWebView2Environment> environment;
    if (SUCCEEDED(status)) {
        environment = make<Environment>();
    }
    // Handler and environment are held by the lambda until it runs, which may be as late as the
    // release order.
    complete_later(
        script.hold_environment,
        [done = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(handler), status,
         environment] {
            const HRESULT answered = done->Invoke(status, environment.Get());
            record({"completed", "environment", status, answered});
        });
    return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Sent when the DLL is unloaded or the process ends, so the record covers the whole run.
    // Thread notices pass through with no effect.
    if (reason == DLL_PROCESS_DETACH) {
        record_live_objects();
    }
    return TRUE;
}
