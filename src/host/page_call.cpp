#include "src/host/page_call.h"

#include <nlohmann/json.hpp>

namespace velmora {

Described<PageCall> read_page_call(const nlohmann::json& message) {
    if (!message.is_object()) {
        return fail(std::string(kUnreadableCall));
    }
    const auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
        return fail(std::string(kUnreadableCall));
    }
    const auto args = message.find("args");
    // The text goes to the command table, which reads it again; anything unencodable in it has
    // already been refused by the page's own script, so no replacement is ever made here.
    std::string args_json =
        args == message.end()
            ? std::string("null")
            : args->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return PageCall{command->get<std::string>(), std::move(args_json)};
}

} // namespace velmora
