#include "src/lib/command_table.h"

#include <array>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

constexpr std::array<CommandSpec, 11> kCommands{{
    {CommandName::overview, "overview", ArgumentName::none},
    {CommandName::refresh_product, "refresh_product", ArgumentName::id},
    {CommandName::install_product, "install_product", ArgumentName::id},
    {CommandName::cancel_install, "cancel_install", ArgumentName::id},
    {CommandName::launch_product, "launch_product", ArgumentName::id},
    {CommandName::uninstall_product, "uninstall_product", ArgumentName::id},
    {CommandName::open_product_folder, "open_product_folder", ArgumentName::id},
    {CommandName::open_data_folder, "open_data_folder", ArgumentName::none},
    {CommandName::open_link, "open_link", ArgumentName::key},
    {CommandName::check_launcher_update, "check_launcher_update", ArgumentName::none},
    {CommandName::install_launcher_update, "install_launcher_update", ArgumentName::none},
}};

std::string_view argument_text(ArgumentName argument) {
    return argument == ArgumentName::key ? "key" : "id";
}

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

// The bridge's own refusals. They are sentences because the page shows every failure as is.
std::string unknown_command(std::string_view name) {
    return "The launcher has no command named \"" + quoted_name(name) + "\".";
}
std::string unreadable_arguments(std::string_view name) {
    return "The arguments of " + std::string(name) + " must be a JSON object.";
}
std::string missing_argument(std::string_view name, ArgumentName argument) {
    return "The command " + std::string(name) + " needs the argument \"" +
           std::string(argument_text(argument)) + "\" as text.";
}

} // namespace

std::span<const CommandSpec> command_table() {
    return kCommands;
}

Described<CommandCall> decode_command_call(std::string_view name, std::string_view args_json) {
    const CommandSpec* spec = nullptr;
    for (const auto& candidate : kCommands) {
        if (candidate.name == name) {
            spec = &candidate;
        }
    }
    if (!spec) {
        return fail(unknown_command(name));
    }
    // The page's bridge always sends an object; treat a missing one as empty.
    auto args = args_json.empty() ? nlohmann::json::object()
                                  : nlohmann::json::parse(args_json, nullptr, false);
    if (args.is_discarded() || !args.is_object()) {
        return fail(unreadable_arguments(name));
    }
    CommandCall call{spec->command, {}};
    if (spec->argument != ArgumentName::none) {
        auto member = args.find(argument_text(spec->argument));
        if (member == args.end() || !member->is_string()) {
            return fail(missing_argument(name, spec->argument));
        }
        call.argument = member->get<std::string>();
    }
    return call;
}

} // namespace velmora
