#include "src/service/commands.h"

#include "src/service/command_sentences.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

// The longest part of an unknown name that its refusal quotes: the name comes from the page, and a
// sentence must stay readable whatever length it has.
constexpr std::size_t kQuotedNameCharacters = 64;

// At most kQuotedNameCharacters characters (code points) of `name`, the last of them "…" when
// the name is longer. Cut between characters, never inside one.
std::string quoted_name(std::string_view name) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool starts_character = (static_cast<unsigned char>(name[i]) & 0xC0) != 0x80;
        if (starts_character && ++characters == kQuotedNameCharacters) {
            std::size_t end = i + 1;
            while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
                ++end;
            if (end == name.size())
                return std::string(name);
            return std::string(name.substr(0, i)) + "\u2026";
        }
    }
    return std::string(name);
}

} // namespace

Described<CommandCall> decode_command_call(std::string_view name, std::string_view args_json) {
    const auto table = command_table();
    const auto found = std::ranges::find(table, name, &Command::name);
    if (found == table.end()) {
        return fail(sentences::unknown_command(quoted_name(name)));
    }
    const Command& command = *found;
    // The page's bridge always sends an object; treat a missing one as empty.
    auto args = args_json.empty() ? nlohmann::json::object()
                                  : nlohmann::json::parse(args_json, nullptr, false);
    if (args.is_discarded() || !args.is_object()) {
        return fail(sentences::unreadable_arguments(name));
    }
    CommandCall call{&command, {}};
    if (command.argument != ArgumentName::none) {
        auto member = args.find(argument_text(command.argument));
        if (member == args.end() || !member->is_string()) {
            return fail(sentences::missing_argument(name, argument_text(command.argument)));
        }
        call.argument = member->get<std::string>();
    }
    return call;
}

BridgeAnswer run_command(const AppState& state, AppHandle& app, const CommandCall& call) {
    return call.command->handler(state, app, call.argument);
}

} // namespace velmora
