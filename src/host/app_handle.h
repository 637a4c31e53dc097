#pragma once

// The operations command code uses on the running application.

#include <string>
#include <string_view>

namespace velmora {

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Delivers `payload_json` (a JSON text) to every page listener of `event`, in emission order.
    // Safe on any thread; a delivery failure is ignored and never reaches the caller.
    virtual void emit(std::string_view event, std::string payload_json) = 0;

    // Asks the event loop to end the application with `status`. Safe on any thread. When the loop
    // can no longer be reached, the process ends at once with that status.
    virtual void request_exit(int status) = 0;
};

} // namespace velmora
