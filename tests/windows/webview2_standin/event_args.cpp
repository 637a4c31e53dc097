/*
 * Implements the argument objects passed to a host's event handlers, plus the request object that
 * one of them carries. Constructors take in the facts of an event, getters hand them out, and
 * setters overwrite the decision fields that the header's plain accessors expose. Every interface
 * method starts by writing a record line, through called or, for members answered with E_NOTIMPL,
 * through unused. Pointer checks come after that, so a call with a null out-pointer is still
 * recorded. Strings leave as co_string copies and interfaces through give, so the caller owns what
 * it receives.
 */
#include "tests/windows/webview2_standin/event_args.h"

namespace standin {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A GET of `uri` by the page.
class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
public:
    // The object starts with no references, so it has to be created through make, whose ComPtr
    // takes the first one.
    explicit Request(std::wstring uri)
        : ComObject(Kind::request, "Request", {&IID_ICoreWebView2WebResourceRequest}),
          m_uri(std::move(uri)) {}

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        called("get_Uri");
        // The comma expression stores the copy first and then yields S_OK; each call allocates a
        // new string for the caller to free.
        return uri ? (*uri = co_string(m_uri), S_OK) : E_POINTER;
    }
    // The new address is ignored, so m_uri keeps its constructor value for the object's whole
    // life.
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return unused("put_Uri"); }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
        called("get_Method");
        return method ? (*method = co_string(L"GET"), S_OK) : E_POINTER;
    }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return unused("put_Method"); }
    HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return unused("get_Content"); }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return unused("put_Content"); }
    // As with the other unused members, the out-pointer is left untouched; a caller must look at
    // the HRESULT before using it.
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders**) override {
        return unused("get_Headers");
    }

private:
    std::wstring m_uri;
};

#pragma GCC diagnostic pop

// Shared by the boolean getters: widens a C++ bool to TRUE or FALSE, or returns E_POINTER without
// writing when out is null. It does not record, so callers run called first.
HRESULT give_bool(bool value, BOOL* out) {
    return out ? (*out = value ? TRUE : FALSE, S_OK) : E_POINTER;
}

} // namespace

// Kind::event_args is shared by all the argument classes here, so the live-object count shows
// their sum and not which class is still held.
NavigationStartingArgs::NavigationStartingArgs(std::wstring uri, UINT64 id, bool user_initiated)
    : ComObject(Kind::event_args, "NavigationStartingArgs",
                {&IID_ICoreWebView2NavigationStartingEventArgs}),
      m_uri(std::move(uri)), m_id(id), m_user_initiated(user_initiated) {}

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
    called("get_Uri");
    return uri ? (*uri = co_string(m_uri), S_OK) : E_POINTER;
}
HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* value) {
    called("get_IsUserInitiated");
    return give_bool(m_user_initiated, value);
}
// No redirect state is kept: the answer is FALSE for every navigation.
HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* value) {
    called("get_IsRedirected");
    return give_bool(false, value);
}
HRESULT NavigationStartingArgs::get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) {
    return unused("get_RequestHeaders");
}
HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) {
    called("get_Cancel");
    return give_bool(m_cancel, cancel);
}
HRESULT NavigationStartingArgs::put_Cancel(BOOL cancel) {
    // The braces build a one-element JSON array, and called puts the method name before it. A
    // cancel of 5 is recorded as ["NavigationStartingArgs.put_Cancel",true].
    called("put_Cancel", {cancel != FALSE});
    // The last call wins, so a later FALSE withdraws an earlier cancel.
    m_cancel = cancel != FALSE;
    return S_OK;
}
HRESULT NavigationStartingArgs::get_NavigationId(UINT64* id) {
    called("get_NavigationId");
    return id ? (*id = m_id, S_OK) : E_POINTER;
}

// The request is built together with the event and held by m_request, so one instance counts as a
// live "request" and a live "event_args" at once.
WebResourceRequestedArgs::WebResourceRequestedArgs(std::wstring uri)
    : ComObject(Kind::event_args, "WebResourceRequestedArgs",
                {&IID_ICoreWebView2WebResourceRequestedEventArgs}),
      m_request(make<Request>(std::move(uri))) {}

// Repeated calls return the same Request, each time with one more reference that the caller must
// release.
HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
    called("get_Request");
    return give(m_request, request);
}
// Until a response has been set, this succeeds with S_OK and a null pointer.
HRESULT WebResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
    called("get_Response");
    return give(m_response, response);
}
HRESULT WebResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    // Only whether a response was given goes into the record, not its content.
    called("put_Response", {response != nullptr});
    // ComPtr assignment takes a reference to the new response and releases the previous one;
    // passing null clears it.
    m_response = response;
    return S_OK;
}
HRESULT WebResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral**) {
    return unused("GetDeferral");
}
HRESULT
WebResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
    called("get_ResourceContext");
    // The context is the same constant whatever address the request has.
    return context ? (*context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, S_OK) : E_POINTER;
}

// The message is kept as JSON text and is not checked here; malformed text only shows up in
// TryGetWebMessageAsString.
WebMessageReceivedArgs::WebMessageReceivedArgs(std::wstring source, std::wstring json)
    : ComObject(Kind::event_args, "WebMessageReceivedArgs",
                {&IID_ICoreWebView2WebMessageReceivedEventArgs}),
      m_source(std::move(source)), m_json(std::move(json)) {}

HRESULT WebMessageReceivedArgs::get_Source(LPWSTR* source) {
    called("get_Source");
    return source ? (*source = co_string(m_source), S_OK) : E_POINTER;
}
HRESULT WebMessageReceivedArgs::get_WebMessageAsJson(LPWSTR* json) {
    called("get_WebMessageAsJson");
    return json ? (*json = co_string(m_json), S_OK) : E_POINTER;
}
// Documented to fail with E_INVALIDARG when the message is not a string.
HRESULT WebMessageReceivedArgs::TryGetWebMessageAsString(LPWSTR* text) {
    called("TryGetWebMessageAsString");
    if (!text) {
        return E_POINTER;
    }
    // With exceptions turned off, malformed or empty text gives a discarded value, which is not a
    // string and so takes the failure path below instead of throwing.
    auto parsed = nlohmann::json::parse(utf8(m_json.c_str()), nullptr, false);
    // JSON text "hi", quotes included, comes out as the two characters hi, while {"a":1} or 42
    // gives a null pointer and E_INVALIDARG.
    if (!parsed.is_string()) {
        *text = nullptr;
        return E_INVALIDARG;
    }
    *text = co_string(wide(parsed.get<std::string>()));
    return S_OK;
}

ProcessFailedArgs::ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
    : ComObject(Kind::event_args, "ProcessFailedArgs", {&IID_ICoreWebView2ProcessFailedEventArgs}),
      m_kind(kind) {}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
    called("get_ProcessFailedKind");
    return kind ? (*kind = m_kind, S_OK) : E_POINTER;
}

NewWindowRequestedArgs::NewWindowRequestedArgs(std::wstring uri)
    : ComObject(Kind::event_args, "NewWindowRequestedArgs",
                {&IID_ICoreWebView2NewWindowRequestedEventArgs}),
      m_uri(std::move(uri)) {}

HRESULT NewWindowRequestedArgs::get_Uri(LPWSTR* uri) {
    called("get_Uri");
    return uri ? (*uri = co_string(m_uri), S_OK) : E_POINTER;
}
HRESULT NewWindowRequestedArgs::put_NewWindow(ICoreWebView2* window) {
    called("put_NewWindow", {window != nullptr});
    // Holds a reference to the window until it is replaced or this object is destroyed; a null
    // argument drops it, and given_window() is then false again.
    m_window = window;
    return S_OK;
}
HRESULT NewWindowRequestedArgs::get_NewWindow(ICoreWebView2** window) {
    called("get_NewWindow");
    return give(m_window, window);
}
HRESULT NewWindowRequestedArgs::put_Handled(BOOL handled) {
    called("put_Handled", {handled != FALSE});
    // Independent of put_NewWindow: setting a window does not mark the event handled, nor the
    // reverse.
    m_handled = handled != FALSE;
    return S_OK;
}
HRESULT NewWindowRequestedArgs::get_Handled(BOOL* handled) {
    called("get_Handled");
    return give_bool(m_handled, handled);
}
HRESULT NewWindowRequestedArgs::get_IsUserInitiated(BOOL* value) {
    called("get_IsUserInitiated");
    // Unlike NavigationStartingArgs, which is told this at construction, every new-window request
    // counts as started by the user.
    return give_bool(true, value);
}
HRESULT NewWindowRequestedArgs::GetDeferral(ICoreWebView2Deferral**) {
    return unused("GetDeferral");
}
HRESULT NewWindowRequestedArgs::get_WindowFeatures(ICoreWebView2WindowFeatures**) {
    return unused("get_WindowFeatures");
}

// Takes no facts about the download, so the object carries just the two decisions, both false at
// first.
DownloadStartingArgs::DownloadStartingArgs()
    : ComObject(Kind::event_args, "DownloadStartingArgs",
                {&IID_ICoreWebView2DownloadStartingEventArgs}) {}

HRESULT DownloadStartingArgs::get_DownloadOperation(ICoreWebView2DownloadOperation**) {
    return unused("get_DownloadOperation");
}
HRESULT DownloadStartingArgs::get_Cancel(BOOL* cancel) {
    called("get_Cancel");
    return give_bool(m_cancel, cancel);
}
HRESULT DownloadStartingArgs::put_Cancel(BOOL cancel) {
    called("put_Cancel", {cancel != FALSE});
    m_cancel = cancel != FALSE;
    return S_OK;
}
HRESULT DownloadStartingArgs::get_ResultFilePath(LPWSTR*) {
    return unused("get_ResultFilePath");
}
// The path is neither stored nor recorded; the line shows only that the call was made.
HRESULT DownloadStartingArgs::put_ResultFilePath(LPCWSTR) {
    return unused("put_ResultFilePath");
}
HRESULT DownloadStartingArgs::get_Handled(BOOL* handled) {
    called("get_Handled");
    return give_bool(m_handled, handled);
}
// Touches m_handled alone, so a download can be handled without being cancelled.
HRESULT DownloadStartingArgs::put_Handled(BOOL handled) {
    called("put_Handled", {handled != FALSE});
    m_handled = handled != FALSE;
    return S_OK;
}
HRESULT DownloadStartingArgs::GetDeferral(ICoreWebView2Deferral**) {
    return unused("GetDeferral");
}

} // namespace standin
