// The controller: where the view sits in the host's window, whether it shows, and its focus.

#include "tests/windows/webview2_standin/controller.h"

#include "tests/windows/webview2_standin/view.h"

namespace standin {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class Controller final : public ComObject<ICoreWebView2Controller2> {
public:
    explicit Controller(HWND parent)
        : ComObject(Kind::controller, "Controller",
                    {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2}),
          m_parent(parent), m_view(make<View>()) {}

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
        called("get_IsVisible");
        // The comma expression stores the value and then yields S_OK, while a null out pointer is
        // left alone and answered with E_POINTER. The other getters of plain values use the same
        // form.
        return visible ? (*visible = m_visible, S_OK) : E_POINTER;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        // BOOL is an int, so the comparison turns it into a real bool for the report. The member
        // keeps the raw value: after put_IsVisible(2) the report says true and get_IsVisible gives
        // 2.
        called("put_IsVisible", {visible != FALSE});
        m_visible = visible;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
        called("get_Bounds");
        return bounds ? (*bounds = m_bounds, S_OK) : E_POINTER;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        // These are the four edges, not a position and a size: a 100 by 50 view at (10, 20) is
        // reported as 10, 20, 110, 70.
        called("put_Bounds", {bounds.left, bounds.top, bounds.right, bounds.bottom});
        m_bounds = bounds;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        called("MoveFocus", {static_cast<int>(reason)});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
        called("get_ParentWindow");
        return parent ? (*parent = m_parent, S_OK) : E_POINTER;
    }
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override {
        // A window handle differs from run to run, so only whether there is one is reported.
        called("put_ParentWindow", {parent != nullptr});
        m_parent = parent;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        called("NotifyParentWindowPositionChanged");
        return S_OK;
    }
    // The view and its handlers go: a closed controller holds no reference to the host.
    HRESULT STDMETHODCALLTYPE Close() override {
        called("Close");
        // A second Close finds no view and still succeeds. The view is closed before the reference
        // is dropped, because Reset may release the last one.
        if (m_view) {
            m_view->close();
            m_view.Reset();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
        called("get_CoreWebView2");
        // Nothing fills m_view again, so once closed this controller keeps giving the error.
        if (!m_view) {
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE); // documented after Close
        }
        return give(m_view, view);
    }
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* colour) override {
        called("get_DefaultBackgroundColor");
        return colour ? (*colour = m_background, S_OK) : E_POINTER;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override {
        called("put_DefaultBackgroundColor", {colour.A, colour.R, colour.G, colour.B});
        m_background = colour;
        return S_OK;
    }

    // The interface is abstract, so these methods need bodies too. They ignore their arguments: no
    // handler is kept and no out value is written.
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return unused("get_ZoomFactor"); }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return unused("put_ZoomFactor"); }
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*,
                                                    EventRegistrationToken*) override {
        return unused("add_ZoomFactorChanged");
    }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override {
        return unused("remove_ZoomFactorChanged");
    }
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override {
        return unused("SetBoundsAndZoomFactor");
    }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*,
                                                     EventRegistrationToken*) override {
        return unused("add_MoveFocusRequested");
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override {
        return unused("remove_MoveFocusRequested");
    }
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler*,
                                           EventRegistrationToken*) override {
        return unused("add_GotFocus");
    }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override {
        return unused("remove_GotFocus");
    }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler*,
                                            EventRegistrationToken*) override {
        return unused("add_LostFocus");
    }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override {
        return unused("remove_LostFocus");
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler*, EventRegistrationToken*) override {
        return unused("add_AcceleratorKeyPressed");
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override {
        return unused("remove_AcceleratorKeyPressed");
    }

private:
    HWND m_parent;
    // Null once Close has run.
    ComPtr<View> m_view;
    BOOL m_visible = TRUE;
    RECT m_bounds{};
    // Alpha comes first: opaque white until the host puts another colour.
    COREWEBVIEW2_COLOR m_background{255, 255, 255, 255};
};

#pragma GCC diagnostic pop

} // namespace

ComPtr<ICoreWebView2Controller2> make_controller(HWND parent) {
    return make<Controller>(parent);
}

} // namespace standin
