/*
 * Plays the browser control for a host under test: the host's calls go into a record, and actions
 * of the page or engine become the events the host has subscribed to. An event is raised with an
 * args object, and the outcome is then read back from that object, so a handler has to give its
 * answer before raise returns. A navigation that is not cancelled sets the current address and
 * goes on to a request, which reaches the host if one of its filters matches. Work started by a
 * host call is posted to the UI loop, so its results arrive after the call. Closing the view stops
 * all further events.
 */
#include "tests/windows/webview2_standin/view.h"

#include "tests/windows/webview2_standin/event_args.h"

#include <wincrypt.h>

namespace standin {
namespace {

// The body as base64, so that the record line stays one line of text.
std::string base64(const std::string& bytes) {
    // An empty body gives an empty field and skips the two API calls below, which need bytes to
    // work on.
    if (bytes.empty()) {
        return {};
    }
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    // Without NOCRLF the API ends its output with a line break and would split the record line.
    constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD size = 0;
    // With no buffer the call only reports the size needed, and that count includes the
    // terminating null. For the three bytes "abc" it is 5: four base64 characters and the null.
    CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), kFlags, nullptr, &size);
    std::string text(size, '\0');
    CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), kFlags, text.data(), &size);
    // On success the second call sets size to the length without the null, 4 for "abc", so the
    // resize cuts the null off. Left in, it would become part of the recorded text.
    text.resize(size);
    return text;
}

// "https://host/*" matches every address that starts with "https://host/"; without a star the
// address must be the same.
bool matches(const std::wstring& filter, const std::wstring& uri) {
    // The empty check comes first because back() on an empty string is undefined. A star counts
    // only as the last character; anywhere else it is compared literally.
    if (!filter.empty() && filter.back() == L'*') {
        return uri.starts_with(std::wstring_view(filter).substr(0, filter.size() - 1));
    }
    return uri == filter;
}

// Shared by the add_ methods of the events this view can raise. The record is written after
// source.add, because the token's value exists only then; on failure -1 is recorded and the token
// is not read.
template <typename Handler>
HRESULT add_handler(EventSource<Handler>& source, Handler* handler, EventRegistrationToken* token,
                    const char* name) {
    HRESULT result = source.add(handler, token);
    record({std::string("View.add_") + name, SUCCEEDED(result) ? token->value : -1});
    return result;
}

// Counterpart of add_handler. The token is recorded before the removal is tried, so the line
// appears whatever the result is, and it can be paired with the value recorded when the handler
// was added.
template <typename Handler>
HRESULT remove_handler(EventSource<Handler>& source, EventRegistrationToken token,
                       const char* name) {
    record({std::string("View.remove_") + name, token.value});
    return source.remove(token);
}

} // namespace

// The list names the interface versions from ICoreWebView2 up to ICoreWebView2_4; the class
// implements the methods of each. A new view replaces the earlier one as the current view, so the
// latest one constructed is the one current_view() gives.
View::View()
    : ComObject(
          Kind::view, "View",
          {&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3, &IID_ICoreWebView2_4}),
      m_settings(make_settings()) {
    set_current_view(this);
}

// The pointer is cleared only if it still refers to this view. If view A is released after view B
// was constructed, B is current and must stay so; clearing without the check would lose it.
View::~View() {
    if (current_view() == this) {
        set_current_view(nullptr);
    }
}

// The flag stops actions that were already posted and run later, while clearing the sources drops
// the handlers. The address, settings and filters are kept, so get_Source still answers after
// closing. An event source added to the class needs a clear() here too.
void View::close() {
    m_closed = true;
    m_navigation_starting.clear();
    m_resource_requested.clear();
    m_message_received.clear();
    m_new_window_requested.clear();
    m_download_starting.clear();
    m_process_failed.clear();
}

// Runs a navigation from start to finish: the host is asked first, the decision is recorded, and
// only an allowed navigation changes the address and requests the document. The "navigation" line
// therefore comes before the "response" line of the same address.
void View::start_navigation(const std::wstring& uri, bool user_initiated) {
    if (m_closed) {
        return;
    }
    // The counter is raised before use, so the first navigation has id 1. A cancelled navigation
    // uses up its id as well: if 1 is cancelled, the next one is 2.
    auto args = make<NavigationStartingArgs>(uri, ++m_last_navigation, user_initiated);
    m_navigation_starting.raise(static_cast<ICoreWebView2*>(this), args.Get());
    record({"navigation", utf8(uri.c_str()), args->cancelled() ? "cancelled" : "allowed"});
    if (!args->cancelled()) {
        // Set after the event, so a handler that calls get_Source while deciding still sees the
        // previous address. A cancelled navigation leaves it as it was.
        m_source = uri;
        request(uri);
    }
}

// Ends in one of three records: "from-network" when no filter matches and the host is not asked,
// "none" when it was asked but set no response, or the status, reason, headers and base64 body of
// the response it gave. The closed check matters even right after a navigation, since a handler
// may have closed the view meanwhile.
void View::request(const std::wstring& uri) {
    if (m_closed) {
        return;
    }
    if (!filtered(uri)) {
        record({"response", utf8(uri.c_str()), "from-network"});
        return;
    }
    auto args = make<WebResourceRequestedArgs>(uri);
    m_resource_requested.raise(static_cast<ICoreWebView2*>(this), args.Get());
    if (!args->response()) {
        record({"response", utf8(uri.c_str()), "none"});
        return;
    }
    const ResponseContent content = response_content(args->response());
    record({"response", utf8(uri.c_str()), content.status, utf8(content.reason.c_str()),
            utf8(content.headers.c_str()), base64(content.body)});
}

// Writes no record of its own; what the host does with the message shows in the calls it makes
// next. The source is taken as given and need not equal the current address.
void View::receive_message(const std::wstring& source, const std::wstring& json) {
    if (!m_closed) {
        auto args = make<WebMessageReceivedArgs>(source, json);
        m_message_received.raise(static_cast<ICoreWebView2*>(this), args.Get());
    }
}

// Unless the host handles the request or gives a view of its own, the engine opens a window.
void View::open_window(const std::wstring& uri) {
    if (m_closed) {
        return;
    }
    auto args = make<NewWindowRequestedArgs>(uri);
    m_new_window_requested.raise(static_cast<ICoreWebView2*>(this), args.Get());
    // A window given by the host is tested first, so it counts as "into-host-view" even when the
    // request is also marked handled. Handled without a window is "refused", and neither of the
    // two is "opened".
    const char* outcome = args->given_window() ? "into-host-view"
                          : args->handled()    ? "refused"
                                               : "opened";
    record({"new-window", utf8(uri.c_str()), outcome});
}

// Nothing is fetched or written to disk: "saved" means that the host did not cancel. The address
// goes into the record but not into the args, so a handler cannot read it from them.
void View::start_download(const std::wstring& uri) {
    if (m_closed) {
        return;
    }
    auto args = make<DownloadStartingArgs>();
    m_download_starting.raise(static_cast<ICoreWebView2*>(this), args.Get());
    record({"download", utf8(uri.c_str()), args->cancelled() ? "cancelled" : "saved"});
}

// Passes the failure kind on to the handlers and changes nothing in the view, which keeps its
// address and goes on accepting actions.
void View::fail(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    if (!m_closed) {
        auto args = make<ProcessFailedArgs>(kind);
        m_process_failed.raise(static_cast<ICoreWebView2*>(this), args.Get());
    }
}

// One matching filter is enough, so order and duplicates do not affect the answer. With no filters
// the result is false, and each request goes to the network without asking the host.
bool View::filtered(const std::wstring& uri) const {
    for (const auto& filter : m_filters) {
        if (matches(filter, uri)) {
            return true;
        }
    }
    return false;
}

// Hands out the one settings object made in the constructor, so what the host sets through one
// pointer is seen through the next.
HRESULT View::get_Settings(ICoreWebView2Settings** settings) {
    called("get_Settings");
    return give(m_settings, settings);
}

HRESULT View::get_Source(LPWSTR* uri) {
    called("get_Source");
    // The comma expression stores the string and then yields S_OK. By the WebView2 contract the
    // caller owns the string and frees it with CoTaskMemFree.
    return uri ? (*uri = co_string(m_source), S_OK) : E_POINTER;
}

// The navigation itself starts later, from the loop, as the engine's does.
HRESULT View::Navigate(LPCWSTR uri) {
    called("Navigate", {utf8_or_null(uri)});
    if (!uri) {
        return E_INVALIDARG;
    }
    // The address is copied because the caller's buffer may be gone when the task runs, and the
    // ComPtr keeps the view alive until then. If the view is closed in between, start_navigation
    // returns at once although Navigate reported S_OK.
    post_to_ui([self = ComPtr<View>(this), target = std::wstring(uri)] {
        self->start_navigation(target, false);
    });
    return S_OK;
}

HRESULT View::Reload() {
    called("Reload");
    // The address is read when the task runs, not when Reload is called, so a navigation completed
    // in between decides what is reloaded. It goes through NavigationStarting again and can be
    // cancelled like any other.
    post_to_ui([self = ComPtr<View>(this)] { self->start_navigation(self->m_source, false); });
    return S_OK;
}

HRESULT View::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                     EventRegistrationToken* token) {
    return add_handler(m_navigation_starting, handler, token, "NavigationStarting");
}
HRESULT View::remove_NavigationStarting(EventRegistrationToken token) {
    return remove_handler(m_navigation_starting, token, "NavigationStarting");
}
HRESULT View::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                EventRegistrationToken* token) {
    return add_handler(m_process_failed, handler, token, "ProcessFailed");
}
HRESULT View::remove_ProcessFailed(EventRegistrationToken token) {
    return remove_handler(m_process_failed, token, "ProcessFailed");
}
HRESULT View::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                     EventRegistrationToken* token) {
    return add_handler(m_message_received, handler, token, "WebMessageReceived");
}
HRESULT View::remove_WebMessageReceived(EventRegistrationToken token) {
    return remove_handler(m_message_received, token, "WebMessageReceived");
}
HRESULT View::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                     EventRegistrationToken* token) {
    return add_handler(m_new_window_requested, handler, token, "NewWindowRequested");
}
HRESULT View::remove_NewWindowRequested(EventRegistrationToken token) {
    return remove_handler(m_new_window_requested, token, "NewWindowRequested");
}
HRESULT View::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                       EventRegistrationToken* token) {
    return add_handler(m_resource_requested, handler, token, "WebResourceRequested");
}
HRESULT View::remove_WebResourceRequested(EventRegistrationToken token) {
    return remove_handler(m_resource_requested, token, "WebResourceRequested");
}
HRESULT View::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                   EventRegistrationToken* token) {
    return add_handler(m_download_starting, handler, token, "DownloadStarting");
}
HRESULT View::remove_DownloadStarting(EventRegistrationToken token) {
    return remove_handler(m_download_starting, token, "DownloadStarting");
}

// The context is recorded but not stored, so filtering goes by address alone. Adding the same text
// twice keeps two entries.
HRESULT View::AddWebResourceRequestedFilter(LPCWSTR uri,
                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    called("AddWebResourceRequestedFilter", {utf8_or_null(uri), static_cast<int>(context)});
    if (!uri) {
        return E_INVALIDARG;
    }
    m_filters.emplace_back(uri);
    return S_OK;
}
HRESULT View::RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                               COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    called("RemoveWebResourceRequestedFilter", {utf8_or_null(uri), static_cast<int>(context)});
    if (uri) {
        std::erase(m_filters, std::wstring(uri));
    }
    return S_OK;
}

// The script's text is long; its size and whether it sets up the message channel say enough.
HRESULT View::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    const std::string text = utf8(script);
    // The size counts UTF-8 bytes, not wide characters, so a script with non-ASCII text shows a
    // larger number than its length in the host.
    called("AddScriptToExecuteOnDocumentCreated",
           {text.size(), text.find("chrome.webview") != std::string::npos, handler != nullptr});
    if (handler) {
        // Posted rather than invoked here, so the host's callback does not run inside its own
        // call. The ComPtr holds the handler until then. The id is the same for each script.
        post_to_ui([done = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                        handler)] { done->Invoke(S_OK, L"standin-script-1"); });
    }
    return S_OK;
}

// The script is recorded but not run. Completion reports success with the JSON text "null", which
// is also what WebView2 gives for a script without a value, so a host that needs a real result
// cannot get one here.
HRESULT View::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    called("ExecuteScript", {utf8_or_null(script)});
    if (handler) {
        post_to_ui([done = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>(handler)] {
            done->Invoke(S_OK, L"null");
        });
    }
    return S_OK;
}

// With no page to receive it, the message ends in the record. The text is not parsed, so malformed
// JSON is accepted too; a null pointer is recorded and then rejected.
HRESULT View::PostWebMessageAsJson(LPCWSTR json) {
    called("PostWebMessageAsJson", {utf8_or_null(json)});
    return json ? S_OK : E_INVALIDARG;
}

HRESULT View::PostWebMessageAsString(LPCWSTR text) {
    called("PostWebMessageAsString", {utf8_or_null(text)});
    return text ? S_OK : E_INVALIDARG;
}

// --- not used by the host

HRESULT View::NavigateToString(LPCWSTR) {
    return unused("NavigateToString");
}
HRESULT View::add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
                                 EventRegistrationToken*) {
    return unused("add_ContentLoading");
}
HRESULT View::remove_ContentLoading(EventRegistrationToken) {
    return unused("remove_ContentLoading");
}
HRESULT View::add_SourceChanged(ICoreWebView2SourceChangedEventHandler*, EventRegistrationToken*) {
    return unused("add_SourceChanged");
}
HRESULT View::remove_SourceChanged(EventRegistrationToken) {
    return unused("remove_SourceChanged");
}
HRESULT View::add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*,
                                 EventRegistrationToken*) {
    return unused("add_HistoryChanged");
}
HRESULT View::remove_HistoryChanged(EventRegistrationToken) {
    return unused("remove_HistoryChanged");
}
// No completion event follows a navigation; its end shows only as the "response" record that
// request writes.
HRESULT View::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                      EventRegistrationToken*) {
    return unused("add_NavigationCompleted");
}
HRESULT View::remove_NavigationCompleted(EventRegistrationToken) {
    return unused("remove_NavigationCompleted");
}
HRESULT View::add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                          EventRegistrationToken*) {
    return unused("add_FrameNavigationStarting");
}
HRESULT View::remove_FrameNavigationStarting(EventRegistrationToken) {
    return unused("remove_FrameNavigationStarting");
}
HRESULT View::add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                           EventRegistrationToken*) {
    return unused("add_FrameNavigationCompleted");
}
HRESULT View::remove_FrameNavigationCompleted(EventRegistrationToken) {
    return unused("remove_FrameNavigationCompleted");
}
HRESULT View::add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*,
                                      EventRegistrationToken*) {
    return unused("add_ScriptDialogOpening");
}
HRESULT View::remove_ScriptDialogOpening(EventRegistrationToken) {
    return unused("remove_ScriptDialogOpening");
}
HRESULT View::add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*,
                                      EventRegistrationToken*) {
    return unused("add_PermissionRequested");
}
HRESULT View::remove_PermissionRequested(EventRegistrationToken) {
    return unused("remove_PermissionRequested");
}
HRESULT View::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) {
    return unused("RemoveScriptToExecuteOnDocumentCreated");
}
HRESULT View::CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                             ICoreWebView2CapturePreviewCompletedHandler*) {
    return unused("CapturePreview");
}
HRESULT View::CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR,
                                         ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) {
    return unused("CallDevToolsProtocolMethod");
}
HRESULT View::get_BrowserProcessId(UINT32*) {
    return unused("get_BrowserProcessId");
}
HRESULT View::get_CanGoBack(BOOL*) {
    return unused("get_CanGoBack");
}
HRESULT View::get_CanGoForward(BOOL*) {
    return unused("get_CanGoForward");
}
HRESULT View::GoBack() {
    return unused("GoBack");
}
HRESULT View::GoForward() {
    return unused("GoForward");
}
HRESULT View::GetDevToolsProtocolEventReceiver(LPCWSTR,
                                               ICoreWebView2DevToolsProtocolEventReceiver**) {
    return unused("GetDevToolsProtocolEventReceiver");
}
HRESULT View::Stop() {
    return unused("Stop");
}
HRESULT View::add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler*,
                                       EventRegistrationToken*) {
    return unused("add_DocumentTitleChanged");
}
HRESULT View::remove_DocumentTitleChanged(EventRegistrationToken) {
    return unused("remove_DocumentTitleChanged");
}
HRESULT View::get_DocumentTitle(LPWSTR*) {
    return unused("get_DocumentTitle");
}
HRESULT View::AddHostObjectToScript(LPCWSTR, VARIANT*) {
    return unused("AddHostObjectToScript");
}
HRESULT View::RemoveHostObjectFromScript(LPCWSTR) {
    return unused("RemoveHostObjectFromScript");
}
HRESULT View::OpenDevToolsWindow() {
    return unused("OpenDevToolsWindow");
}
HRESULT
View::add_ContainsFullScreenElementChanged(
    ICoreWebView2ContainsFullScreenElementChangedEventHandler*, EventRegistrationToken*) {
    return unused("add_ContainsFullScreenElementChanged");
}
HRESULT View::remove_ContainsFullScreenElementChanged(EventRegistrationToken) {
    return unused("remove_ContainsFullScreenElementChanged");
}
HRESULT View::get_ContainsFullScreenElement(BOOL*) {
    return unused("get_ContainsFullScreenElement");
}
HRESULT View::add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*,
                                       EventRegistrationToken*) {
    return unused("add_WindowCloseRequested");
}
HRESULT View::remove_WindowCloseRequested(EventRegistrationToken) {
    return unused("remove_WindowCloseRequested");
}
// Methods from here to get_Environment come from ICoreWebView2_2, and those from TrySuspend to the
// virtual host mappings from ICoreWebView2_3. They need bodies because the constructor offers both
// interfaces.
HRESULT View::add_WebResourceResponseReceived(ICoreWebView2WebResourceResponseReceivedEventHandler*,
                                              EventRegistrationToken*) {
    return unused("add_WebResourceResponseReceived");
}
HRESULT View::remove_WebResourceResponseReceived(EventRegistrationToken) {
    return unused("remove_WebResourceResponseReceived");
}
HRESULT View::NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) {
    return unused("NavigateWithWebResourceRequest");
}
HRESULT View::add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler*,
                                   EventRegistrationToken*) {
    return unused("add_DOMContentLoaded");
}
HRESULT View::remove_DOMContentLoaded(EventRegistrationToken) {
    return unused("remove_DOMContentLoaded");
}
HRESULT View::get_CookieManager(ICoreWebView2CookieManager**) {
    return unused("get_CookieManager");
}
HRESULT View::get_Environment(ICoreWebView2Environment**) {
    return unused("get_Environment");
}
HRESULT View::TrySuspend(ICoreWebView2TrySuspendCompletedHandler*) {
    return unused("TrySuspend");
}
HRESULT View::Resume() {
    return unused("Resume");
}
HRESULT View::get_IsSuspended(BOOL*) {
    return unused("get_IsSuspended");
}
HRESULT View::SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR,
                                                COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) {
    return unused("SetVirtualHostNameToFolderMapping");
}
HRESULT View::ClearVirtualHostNameToFolderMapping(LPCWSTR) {
    return unused("ClearVirtualHostNameToFolderMapping");
}
// Belongs to ICoreWebView2_4, as does DownloadStarting, which is the reason the view goes up to
// that version.
HRESULT View::add_FrameCreated(ICoreWebView2FrameCreatedEventHandler*, EventRegistrationToken*) {
    return unused("add_FrameCreated");
}
HRESULT View::remove_FrameCreated(EventRegistrationToken) {
    return unused("remove_FrameCreated");
}

} // namespace standin
