/*
 * Builds the injected script by joining fixed JavaScript around two inserts: the failure sentence
 * as a string literal and the host's transport. The result is one function expression called at
 * once with the transport factory as its argument, so its helpers stay out of the page's global
 * scope.
 */
#include "src/host/bridge_script.h"

#include "src/host/bridge.h"

namespace velmora {
namespace {

// Split where the failure sentence and the host's transport go in.
constexpr std::string_view kScriptStart = R"JS(((makePost) => {
  const failure = )JS";
// Dispatch walks a copy of the handler set, so a handler may add or remove listeners meanwhile,
// and one that throws does not stop the rest. listen() wraps each handler in a new function, so
// registering the same one twice gives two entries with separate removal. Both window properties
// are non-configurable: running the script twice in one window throws.
constexpr std::string_view kScriptMiddle = R"JS(;
  const listeners = new Map();
  const dispatch = (name, payload) => {
    const handlers = listeners.get(name);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try { handler(payload); } catch (error) { console.error(error); }
    }
  };
  Object.defineProperty(window, "__velmoraDispatch", { value: dispatch });
  const post = makePost(dispatch, failure);
  // Only plain JSON travels; anything else would be dropped or throw inside the webview, and
  // the call would then never settle.
  const plain = (key, value) => {
    if (typeof value === "function" || typeof value === "symbol") throw new TypeError(key);
    return value;
  };
  const host = {
    invoke(command, args) {
      let call;
      try {
        const text = JSON.stringify(args === undefined ? {} : args, plain);
        call = { command: String(command), args: JSON.parse(text) };
      } catch (error) {
        return Promise.reject(failure);
      }
      return post(call).then(
        (text) => typeof text === "string" ? JSON.parse(text) : Promise.reject(failure),
        (error) => Promise.reject(error instanceof Error ? error.message : String(error)));
    },
    listen(event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = (payload) => handler(payload);
      listeners.get(name).add(entry);
      return Promise.resolve(() => { listeners.get(name)?.delete(entry); });
    },
  };
  Object.defineProperty(window, "__velmoraHost", { value: Object.freeze(host), enumerable: true });
})()JS";
constexpr std::string_view kScriptEnd = ");";

// The sentence as a JavaScript string literal; it holds no quote or backslash today, but a
// future one must not break the script.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // For example, a"b becomes "a\"b".
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string bridge_script(std::string_view post_factory) {
    std::string script;
    script += kScriptStart;
    script += quoted(kUnexpectedFailure);
    script += kScriptMiddle;
    // Inserted verbatim as a call argument, so it must be a single expression without a closing
    // semicolon.
    script += post_factory;
    script += kScriptEnd;
    return script;
}

} // namespace velmora
