#pragma once

// COM completion and event handlers made from C++ callables, for the WebView2 host. mingw-w64
// ships only wrl/client.h (ComPtr), not WRL's Callback, so this is the small part of it the host
// needs: IUnknown with atomic reference counting, QueryInterface for IUnknown and the one handler
// interface, and Invoke forwarded to the callable. Interfaces are named by the IIDs the SDK header
// defines, since __uuidof-style lookups do not link with mingw.

#include <windows.h>
// unknwn.h needs the declarations of windows.h before it.
#include <atomic>
#include <unknwn.h>
#include <utility>
#include <wrl/client.h>

namespace velmora {

namespace com_handler_detail {

// COM interfaces have no virtual destructor by design: an object is destroyed by its own
// Release, never through an interface pointer, which is what the warning guards against.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

template <typename Method>
struct InvokeArguments;
template <typename Interface, typename... Args>
struct InvokeArguments<HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
    template <typename Function>
    class Handler final : public Interface {
    public:
        Handler(REFIID iid, Function function) : m_iid(iid), m_function(std::move(function)) {}
        ~Handler() = default;

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
            if (!object) {
                return E_POINTER;
            }
            if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, m_iid)) {
                *object = static_cast<Interface*>(this);
                AddRef();
                return S_OK;
            }
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
        ULONG STDMETHODCALLTYPE Release() override {
            ULONG left = --m_references;
            if (left == 0) {
                delete this;
            }
            return left;
        }
        HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
            return m_function(std::forward<Args>(args)...);
        }

    private:
        IID m_iid;
        Function m_function;
        std::atomic<ULONG> m_references{1};
    };
};

#pragma GCC diagnostic pop

} // namespace com_handler_detail

// A new handler implementing `Interface` (whose IID is `iid`) by calling `function` with
// Invoke's arguments; `function` returns the HRESULT Invoke answers. The caller owns the one
// reference the returned pointer holds.
template <typename Interface, typename Function>
Microsoft::WRL::ComPtr<Interface> make_com_handler(REFIID iid, Function function) {
    using Handler = typename com_handler_detail::InvokeArguments<
        decltype(&Interface::Invoke)>::template Handler<Function>;
    Microsoft::WRL::ComPtr<Interface> handler;
    handler.Attach(new Handler(iid, std::move(function)));
    return handler;
}

// Asks `object` for the interface `iid` names; null when it does not have it (an older runtime).
template <typename Wanted, typename Object>
Microsoft::WRL::ComPtr<Wanted> query_interface(Object* object, REFIID iid) {
    Microsoft::WRL::ComPtr<Wanted> wanted;
    if (!object ||
        FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(wanted.GetAddressOf())))) {
        return nullptr;
    }
    return wanted;
}

} // namespace velmora
