#pragma once

// The script every window host injects before the page's first script: the frozen
// window.__velmoraHost object (invoke and listen) and the read-only window.__velmoraDispatch
// through which events reach the page's listeners. The host object is frozen and the dispatcher
// is a read-only property, so page code can neither replace the bridge nor forge events. Only the
// transport differs between hosts.

#include <string>
#include <string_view>

namespace velmora {

// The whole script around a host's transport. `post_factory` is a JavaScript function expression
// `(dispatch, failure) => post`, where `post(call)` sends one call `{command, args}` (args
// already known to be plain JSON) and returns a Promise of the result's JSON text, rejected with
// the failure sentence. A call whose arguments cannot be encoded (a function, a Symbol, a
// cycle, a BigInt) is rejected with kUnexpectedFailure at once and never posted.
std::string bridge_script(std::string_view post_factory);

} // namespace velmora
