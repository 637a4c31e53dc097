#pragma once

// The test-only WebView2Loader.dll: what every part of it shares. It records each call the host
// makes as one JSON array a line (the file VELMORA_STANDIN_RECORD names), and takes its orders
// from a command file the test appends to (VELMORA_STANDIN_COMMANDS), read on a timer of the
// window's own thread. Everything it raises reaches the host from that thread's message loop,
// never inside the call that started it, as the runtime does.

#include <windows.h>
// WebView2.h needs the declarations of windows.h before it.
#include <WebView2.h>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>
#include <wrl/client.h>

namespace standin {

using Microsoft::WRL::ComPtr;

// --- recording

// Appends `line` (a JSON array: what was called, then its arguments) to the record file, flushed
// at once so the test reads it while the host runs. A call from any thread but the one that
// created the environment is marked with a leading "!other-thread".
void record(nlohmann::json line);

// The thread that created the environment: the only one the host may call from.
void set_ui_thread();

std::string utf8(const wchar_t* text);
nlohmann::json utf8_or_null(const wchar_t* text);
std::wstring wide(const std::string& text);
// A copy the caller frees with CoTaskMemFree, as every LPWSTR out-parameter is.
LPWSTR co_string(const std::wstring& text);

// --- the window thread's queue

// Runs `task` later from the message loop of the window's thread (a message-only window of our
// own, made on the first creation call, which also polls the command file).
void post_to_ui(std::function<void()> task);
void start_ui();

// --- objects

enum class Kind { environment, controller, view, settings, request, response, event_args, count };

// Live objects of each kind, written to the record when the process ends: a count left above
// zero is a reference the host never released.
void object_created(Kind kind);
void object_destroyed(Kind kind);
void record_live_objects();

// COM interfaces have no virtual destructor by design; objects are destroyed by Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// IUnknown for an object that implements `Interface` and every interface it derives from (their
// IIDs in `iids`): they share one vtable prefix, so `this` answers all of them.
template <typename Interface>
class ComObject : public Interface {
public:
    ComObject(Kind kind, const char* name, std::initializer_list<const IID*> iids)
        : m_kind(kind), m_name(name), m_iids(iids) {
        object_created(kind);
    }
    virtual ~ComObject() { object_destroyed(m_kind); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        bool known = IsEqualIID(iid, IID_IUnknown);
        for (const IID* candidate : m_iids) {
            known = known || IsEqualIID(iid, *candidate);
        }
        if (!known) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    // Records a call the host was not expected to make, and answers it as unimplemented.
    HRESULT unused(const char* method) {
        record({"unused", std::string(m_name) + "." + method});
        return E_NOTIMPL;
    }
    // Records `name` with `arguments` as "Object.method".
    void called(const char* method, nlohmann::json arguments = nlohmann::json::array()) {
        arguments.insert(arguments.begin(), std::string(m_name) + "." + method);
        record(std::move(arguments));
    }

private:
    Kind m_kind;
    const char* m_name;
    std::vector<const IID*> m_iids;
    std::atomic<ULONG> m_references{0};
};

#pragma GCC diagnostic pop

// A new object held by the returned pointer (objects start with no reference).
template <typename Object, typename... Arguments>
ComPtr<Object> make(Arguments&&... arguments) {
    return ComPtr<Object>(new Object(std::forward<Arguments>(arguments)...));
}

// Hands `object` to an out-parameter with the reference the caller then owns.
template <typename Interface, typename Object>
HRESULT give(const ComPtr<Object>& object, Interface** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = object.Get();
    if (*out) {
        (*out)->AddRef();
    }
    return S_OK;
}

// Tokens are unique across every event of every object, as the runtime's are.
inline INT64 next_event_token() {
    static std::atomic<INT64> last{0};
    return ++last;
}

// Registered handlers of one event: add_X gives a token, remove_X with it lets the handler go.
template <typename Handler>
class EventSource {
public:
    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (!handler || !token) {
            return E_POINTER;
        }
        token->value = next_event_token();
        m_handlers.emplace_back(token->value, handler);
        return S_OK;
    }
    HRESULT remove(EventRegistrationToken token) {
        std::erase_if(m_handlers, [&](const auto& entry) { return entry.first == token.value; });
        return S_OK;
    }
    // Calls every handler registered now; one a handler adds meanwhile waits for the next time.
    template <typename... Arguments>
    void raise(Arguments... arguments) {
        auto handlers = m_handlers;
        for (const auto& [token, handler] : handlers) {
            handler->Invoke(arguments...);
        }
    }
    std::size_t size() const { return m_handlers.size(); }
    void clear() { m_handlers.clear(); }

private:
    std::vector<std::pair<INT64, ComPtr<Handler>>> m_handlers;
};

// --- what the test asked for

struct CreationScript {
    HRESULT create_result = S_OK;      // returned by CreateCoreWebView2EnvironmentWithOptions
    HRESULT environment_result = S_OK; // the environment completion's status
    HRESULT controller_result = S_OK;  // the controller completion's status
    bool hold_environment = false;     // keep the next completion until "release"
    bool hold_controller = false;
};
CreationScript& creation_script();

// Runs `completion` from the loop, or keeps it for the "release" command when `hold` is set
// (which is then cleared: holding applies to one creation).
void complete_later(bool& hold, std::function<void()> completion);

// Reads what the test appended to the command file and runs it. At creation only the settings
// of creation are taken; every action waits for the loop.
void take_commands(bool creation_only);

// The newest view, for commands that act on the page; null when none is open.
class View;
View* current_view();
void set_current_view(View* view);

ComPtr<ICoreWebView2Settings6> make_settings();
// What the host answered a request with, as the engine would read it.
struct ResponseContent {
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    std::string body;
};
ResponseContent response_content(ICoreWebView2WebResourceResponse* response);

} // namespace standin
