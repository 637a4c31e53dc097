// The view's settings, up to the sixth version of the interface: each switch remembers its value
// and records every change with the value given.

#include "tests/windows/webview2_standin/standin.h"

#include <map>

namespace standin {
namespace {

// The getter and setter of one on/off setting.
#define STANDIN_SWITCH(Name)                                                                       \
    HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override {                                   \
        return get(#Name, value);                                                                  \
    }                                                                                              \
    HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {                                    \
        return put(#Name, value);                                                                  \
    }

// Stores switch values by name in one map, so the generated methods only pass their name to get
// and put. A fresh object has an empty map.
class Settings final : public ComObject<ICoreWebView2Settings6> {
public:
    // QueryInterface accepts just these identifiers and IUnknown, so each interface version needs
    // its own entry; one left out would answer E_NOINTERFACE.
    Settings()
        : ComObject(Kind::settings, "Settings",
                    {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                     &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                     &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6}) {}

    // Each line expands to a get_ and a put_ override, so the name must match the interface's
    // spelling exactly. The same text becomes the map key and the recorded name.
    STANDIN_SWITCH(IsScriptEnabled)
    STANDIN_SWITCH(IsWebMessageEnabled)
    STANDIN_SWITCH(AreDefaultScriptDialogsEnabled)
    STANDIN_SWITCH(IsStatusBarEnabled)
    STANDIN_SWITCH(AreDevToolsEnabled)
    STANDIN_SWITCH(AreDefaultContextMenusEnabled)
    STANDIN_SWITCH(AreHostObjectsAllowed)
    STANDIN_SWITCH(IsZoomControlEnabled)
    STANDIN_SWITCH(IsBuiltInErrorPageEnabled)
    STANDIN_SWITCH(AreBrowserAcceleratorKeysEnabled)
    STANDIN_SWITCH(IsPasswordAutosaveEnabled)
    STANDIN_SWITCH(IsGeneralAutofillEnabled)
    STANDIN_SWITCH(IsPinchZoomEnabled)
    STANDIN_SWITCH(IsSwipeNavigationEnabled)

    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return unused("get_UserAgent"); }
    // Not a switch, so it stays outside the map: the text is dropped and the host gets E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return unused("put_UserAgent"); }

private:
    HRESULT get(const char* name, BOOL* value) {
        // The joined name is a temporary that lasts until the call ends, which is enough because
        // called copies it into the record.
        called((std::string("get_") + name).c_str());
        if (!value) {
            return E_POINTER;
        }
        // find, unlike operator[], adds no entry, so reading an untouched switch does not store a
        // FALSE for it.
        auto found = m_values.find(name);
        *value = found == m_values.end() ? TRUE : found->second; // every switch starts on
        return S_OK;
    }
    HRESULT put(const char* name, BOOL value) {
        called((std::string("put_") + name).c_str(), {value != FALSE});
        // The value is kept as given while the record shows a bool: putting 0 is recorded as
        // false, and get then returns 0. Writing the same value again still adds a line.
        m_values[name] = value;
        return S_OK;
    }

    std::map<std::string, BOOL> m_values;
};

#undef STANDIN_SWITCH

} // namespace

// Each call returns a separate object with all switches on; the returned pointer holds its only
// reference.
ComPtr<ICoreWebView2Settings6> make_settings() {
    return make<Settings>();
}

} // namespace standin
