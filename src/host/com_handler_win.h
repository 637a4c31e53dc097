#pragma once

// COM completion and event handlers made from C++ callables, for the WebView2 host. mingw-w64
// ships only wrl/client.h (ComPtr), not WRL's Callback, so this is the small part of it the host
// needs: IUnknown with atomic reference counting, QueryInterface for IUnknown and the one handler
// interface, and Invoke forwarded to the callable. Interfaces are named by the IIDs the SDK header
// defines, since __uuidof-style lookups do not link with mingw.

#include <windows.h>
// unknwn.h needs the declarations of windows.h before it.
#include <atomic>
#include <new>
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
        // The caller is the engine's own code, which C++ exceptions must never unwind through:
        // one that escapes the callable becomes a failure result, which the engine ignores.
        HRESULT STDMETHODCALLTYPE Invoke(Args... args) noexcept override {
            try {
                return m_function(std::forward<Args>(args)...);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            } catch (...) {
                return E_UNEXPECTED;
            }
        }

    private:
        IID m_iid;
        Function m_function;
        std::atomic<ULONG> m_references{0};
    };
};

#pragma GCC diagnostic pop

} // namespace com_handler_detail

// A new handler implementing `Interface` (whose IID is `iid`) by calling `function` with
// Invoke's arguments; `function` returns the HRESULT Invoke answers (E_UNEXPECTED, or
// E_OUTOFMEMORY, when it throws instead). The caller owns the one
// reference the returned pointer holds.
template <typename Interface, typename Function>
Microsoft::WRL::ComPtr<Interface> make_com_handler(REFIID iid, Function function) {
    using Handler = typename com_handler_detail::InvokeArguments<
        decltype(&Interface::Invoke)>::template Handler<Function>;
    // The handler starts with no reference and the pointer takes the first: mingw-w64's
    // ComPtr::Attach adds a reference of its own, unlike WRL's, and would leak every handler.
    return Microsoft::WRL::ComPtr<Interface>(new Handler(iid, std::move(function)));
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
