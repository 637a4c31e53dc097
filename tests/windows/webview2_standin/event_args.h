/*
 * Declares one class per event, each deriving from ComObject for reference counting, interface
 * lookup and recording. Data enters through the constructor, the host reads and changes it through
 * the COM methods during the event, and whoever raised the event then asks the non-virtual
 * accessors for the outcome. Those accessors write no record line, unlike the COM getters for the
 * same fields. The raiser must keep its own reference until it has read them, because the last
 * Release deletes the object.
 */
#pragma once

// The arguments of the events the view raises. Each records what the host reads and sets on it,
// and keeps what the host decided (cancelled, handled, the response) for the view to record.

#include "tests/windows/webview2_standin/standin.h"

namespace standin {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Only the cancel flag can change after construction; address, id and origin stay fixed.
class NavigationStartingArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
public:
    NavigationStartingArgs(std::wstring uri, UINT64 id, bool user_initiated);
    // Reads the flag without going through get_Cancel, which would add a call the host never made
    // to the record.
    bool cancelled() const { return m_cancel; }

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

private:
    std::wstring m_uri;
    UINT64 m_id;
    bool m_user_initiated;
    // Starts false, so a navigation goes uncancelled unless a handler calls put_Cancel with a
    // nonzero value.
    bool m_cancel = false;
};

// Pairs one request, made by the constructor, with at most one response supplied from outside.
class WebResourceRequestedArgs final
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit WebResourceRequestedArgs(std::wstring uri);
    // A borrowed pointer with no added reference: valid while this object lives and the response
    // is not replaced. Null means no response was set.
    ICoreWebView2WebResourceResponse* response() const { return m_response.Get(); }

    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override;
    HRESULT STDMETHODCALLTYPE
    get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

private:
    ComPtr<ICoreWebView2WebResourceRequest> m_request;
    // Owning pointer, so the response outlives the host's own reference to it.
    ComPtr<ICoreWebView2WebResourceResponse> m_response;
};

// Offers one message in two forms: the raw JSON text, and the decoded string when that JSON is a
// string. It has no setters, so the host cannot change it.
class WebMessageReceivedArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    WebMessageReceivedArgs(std::wstring source, std::wstring json);

    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

private:
    std::wstring m_source;
    // Holds encoded JSON, so a plain string message must arrive here with its quotes and escapes.
    std::wstring m_json;
};

// Carries nothing but the failure kind, returned exactly as the constructor received it.
class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

    HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND m_kind;
};

// Keeps two separate decisions, the handled flag and the replacement window, so each has its own
// accessor.
class NewWindowRequestedArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit NewWindowRequestedArgs(std::wstring uri);
    bool handled() const { return m_handled; }
    // Tells only whether a window is currently set; get_NewWindow hands out the pointer itself.
    bool given_window() const { return m_window != nullptr; }

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override;
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override;
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures**) override;

private:
    std::wstring m_uri;
    bool m_handled = false;
    // Counted reference, null until put_NewWindow supplies a window.
    ComPtr<ICoreWebView2> m_window;
};

// Both flags start false and are set independently; the download operation and file path are not
// modelled and answer E_NOTIMPL.
class DownloadStartingArgs final : public ComObject<ICoreWebView2DownloadStartingEventArgs> {
public:
    DownloadStartingArgs();
    bool cancelled() const { return m_cancel; }

    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation**) override;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR*) override;
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override;

private:
    bool m_cancel = false;
    bool m_handled = false;
};

#pragma GCC diagnostic pop

} // namespace standin
