#pragma once

// One launcher per Windows session. The first copy owns a named mutex and a hidden window; a
// second copy finds that window, hands it its working folder and command line through
// WM_COPYDATA, and ends. Other programs that follow the same protocol (the same object names,
// data identifiers and payload layout) are recognised too.

#include "core/failure.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// What a second copy forwarded. The launcher ignores it and only brings its window forward.
struct ForwardedCommandLine {
    std::string working_folder;
    std::vector<std::string> arguments; // the program path first

    friend bool operator==(const ForwardedCommandLine&, const ForwardedCommandLine&) = default;
};

// Runs on the thread that created the claim, from its message loop.
using ActivationHandler = std::function<void(const ForwardedCommandLine&)>;

inline constexpr unsigned long kCopyDataNulSeparated = 1543;
inline constexpr unsigned long kCopyDataBarSeparated = 1542;

// The first copy's hold on the session: the mutex and the hidden window, released on
// destruction.
class SingleInstance {
public:
    virtual ~SingleInstance() = default;
};

// Claims the session for `app_id`. The first copy gets its hold; `on_activation` then runs for
// every forwarded command line. A second copy hands over its own command line (waiting for the
// first copy's window up to 40 times, 25 ms apart, and at most 10 s for the delivery) and gets
// null, whether or not the hand-off reached the first copy: it should end with status 0.
// Fails with an OS description when the mutex or the window cannot be created, or with what
// failed when the system gives no reason.
Described<std::unique_ptr<SingleInstance>> claim_single_instance(std::string_view app_id,
                                                                 ActivationHandler on_activation);

// The payload a second copy sends with identifier 1543: the working folder, then a NUL and the
// argument for each argument, all UTF-8.
std::string encode_forwarded(const ForwardedCommandLine& command_line);

// Reads a received payload: 1543 split at NUL, 1542 cut at its first NUL and split at "|". The
// first field is the working folder. Nothing for any other identifier.
std::optional<ForwardedCommandLine> decode_forwarded(unsigned long identifier,
                                                     std::string_view data);

} // namespace velmora
