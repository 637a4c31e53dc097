/*
 * Declares a scripted browser view that a host can use through the usual COM interfaces while a
 * test drives the other side. Host calls arrive through the interface overrides, and the test's
 * actions through the plain public methods; both work on the same address, filters and handler
 * lists. The plain methods raise events directly, so they belong on the UI loop, where Navigate
 * and Reload also post their work. Once closed, the view still answers host calls but raises no
 * events.
 */
#pragma once

// The web view: the page it shows is only an address. Navigations raise NavigationStarting and,
// when the host lets them go on, WebResourceRequested for the document; what the page would do
// (post a message, open a window, start a download, reload) comes from the test's commands.

#include "tests/windows/webview2_standin/standin.h"

namespace standin {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Each pure virtual method up to ICoreWebView2_4 needs an override here, used by the host or not,
// or the class would be abstract and could not be created. Moving to a later interface means
// adding its methods as well as its id in the constructor's list. The warning is switched off
// around the class because COM interfaces have virtual methods but no virtual destructor.
class View final : public ComObject<ICoreWebView2_4> {
public:
    // Makes this the current view, replacing any earlier one.
    View();
    // Gives up the place as current view, unless a newer view has taken it.
    ~View() override;

    // The controller closed: the handlers go, and nothing is raised any more.
    void close();

    // What the page or the engine does, each raised from the loop by a command.
    void start_navigation(const std::wstring& uri, bool user_initiated);
    // Differs from Reload in two ways: the navigation is marked as started by the user, and it
    // runs at once instead of being posted.
    void reload_by_user() { start_navigation(m_source, true); }
    // Also usable on its own, for a resource the page loads without navigating; the current
    // address then stays unchanged.
    void request(const std::wstring& uri);
    // The source is a parameter so that a test can send a message from an address other than the
    // one shown and see how the host treats it.
    void receive_message(const std::wstring& source, const std::wstring& json);
    // The outcome recorded depends on what the host's handler sets: its own view, handled, or
    // neither.
    void open_window(const std::wstring& uri);
    // Without a handler that cancels, the download is recorded as saved.
    void start_download(const std::wstring& uri);
    void fail(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

    // ICoreWebView2, as far as the host uses it.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    // Gives the address of the last navigation the host let through, or about:blank before the
    // first.
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    // Returns before NavigationStarting is raised, so S_OK means that the navigation was queued,
    // not that it was allowed. A null address gives E_INVALIDARG and queues nothing.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                                     EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler*,
                                                EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override;
    // The handler may be null; if given, it is invoked later from the loop.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    // Reports success from the loop without running the script; a null handler means that nothing
    // is posted.
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler*) override;
    // Posts a navigation to the address current when the task runs, not marked as started by the
    // user.
    HRESULT STDMETHODCALLTYPE Reload() override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler*,
                                                     EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                     EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override;
    // A handler alone is not enough: the event is raised for addresses that match a filter added
    // below.
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler*, EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override;
    // Accepts a full address or a prefix ending in a star. The context does not narrow the match.
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
    // Takes the same text that was given when adding. A null or unknown filter still returns S_OK.
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
    // ICoreWebView2_4
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler*,
                                                   EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken) override;

    // The rest: recorded and refused.
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override;
    // The add_ methods in this group do not write the token, so a caller must check the result
    // before using it.
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
                                                 EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler*,
                                                EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*,
                                                 EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                      EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
        ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*,
                                                      EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*,
                                                      EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                             ICoreWebView2CapturePreviewCompletedHandler*) override;
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
        LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override;
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override;
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override;
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override;
    HRESULT STDMETHODCALLTYPE GoBack() override;
    HRESULT STDMETHODCALLTYPE GoForward() override;
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
        LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(
        ICoreWebView2DocumentTitleChangedEventHandler*, EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override;
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override;
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
    HRESULT STDMETHODCALLTYPE
    add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler*,
                                         EventRegistrationToken*) override;
    HRESULT
    STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override;
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
        ICoreWebView2WindowCloseRequestedEventHandler*, EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(
        ICoreWebView2WebResourceResponseReceivedEventHandler*, EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE
    NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) override;
    HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler*,
                                                   EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager**) override;
    HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment**) override;
    HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler*) override;
    HRESULT STDMETHODCALLTYPE Resume() override;
    HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL*) override;
    HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(
        LPCWSTR, LPCWSTR, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) override;
    HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler*,
                                               EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken) override;

private:
    // Decides whether request asks the host or treats the address as loaded from the network.
    bool filtered(const std::wstring& uri) const;

    // Created once with the view and shared with the host through get_Settings, so it lives at
    // least as long as the view.
    ComPtr<ICoreWebView2Settings6> m_settings;
    // Changed only by start_navigation, after the host has let the navigation go on. Both kinds of
    // reload start from it.
    std::wstring m_source = L"about:blank";
    // Id of the latest navigation, raised before each use, so 0 means that none has started.
    // Cancelled ones count too, which keeps ids unique within the view.
    UINT64 m_last_navigation = 0;
    // Set by close and not reset, so a closed view stays closed. Methods that raise events check
    // it first, since posted tasks can still hold the view and run after closing.
    bool m_closed = false;
    // Filter texts in the order they were added, duplicates included. They are kept when the view
    // closes.
    std::vector<std::wstring> m_filters;
    // One source for each event the view can raise. A further one needs its add_ and remove_
    // methods and a clear() in close, or its handlers would stay referenced after closing.
    EventSource<ICoreWebView2NavigationStartingEventHandler> m_navigation_starting;
    // Raised by request alone, and only after a filter has matched.
    EventSource<ICoreWebView2WebResourceRequestedEventHandler> m_resource_requested;
    EventSource<ICoreWebView2WebMessageReceivedEventHandler> m_message_received;
    EventSource<ICoreWebView2NewWindowRequestedEventHandler> m_new_window_requested;
    EventSource<ICoreWebView2DownloadStartingEventHandler> m_download_starting;
    // Raised by fail, which leaves the other members untouched.
    EventSource<ICoreWebView2ProcessFailedEventHandler> m_process_failed;
};

#pragma GCC diagnostic pop

} // namespace standin
