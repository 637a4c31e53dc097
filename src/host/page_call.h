#pragma once

// One call from the page as every host receives it, whatever its transport: a JSON object with
// the command's name and its arguments. Transports may add fields of their own (a call number)
// and read them themselves.

#include "core/failure.h"
#include "src/host/host_sentences.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace velmora {

struct PageCall {
    std::string command;
    std::string args_json; // "null" when the call named no arguments
};

// The call in `message`, or kUnreadableCall when it is not an object with a string "command".
Described<PageCall> read_page_call(const nlohmann::json& message);

} // namespace velmora
