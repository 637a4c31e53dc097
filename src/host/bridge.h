#pragma once

// The command bridge as every window host sees it: the page posts a command name and a JSON
// object of arguments; the host asks the service to decode it, runs the accepted work on a worker
// thread and answers the page exactly once.

#include "core/failure.h"
#include "src/host/app_handle.h"
#include "src/host/host_sentences.h"

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

struct BridgeAnswer {
    enum class Outcome { resolved, rejected };
    Outcome outcome = Outcome::rejected;
    // resolved: the result as JSON text; rejected: one sentence for the user.
    std::string text;

    static BridgeAnswer resolved(std::string json) { return {Outcome::resolved, std::move(json)}; }
    static BridgeAnswer rejected(std::string sentence) {
        return {Outcome::rejected, std::move(sentence)};
    }
};

// The decoded work of one call; it runs on a worker thread.
using PreparedCommand = std::function<BridgeAnswer()>;

// Decodes a call: the command name and the arguments as JSON text. Fails with the refusal the
// page receives; no command code has run then.
using PrepareCommand = std::function<Described<PreparedCommand>(
    std::string_view command, std::string_view args_json, AppHandle& app)>;

// Runs `work` and turns anything it throws into kUnexpectedFailure, so that every call is
// answered.
BridgeAnswer run_guarded(const PreparedCommand& work) noexcept;

} // namespace velmora
