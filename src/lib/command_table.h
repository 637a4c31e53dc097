#pragma once

// The eleven commands the page may call, and the bridge's decoding of a call: the command name
// must be one of them and its argument (`id` or `key`) must be present as text. A call that fails
// here is refused before any command code runs.

#include "core/failure.h"

#include <span>
#include <string>
#include <string_view>

namespace velmora {

enum class CommandName {
    overview,
    refresh_product,
    install_product,
    cancel_install,
    launch_product,
    uninstall_product,
    open_product_folder,
    open_data_folder,
    open_link,
    check_launcher_update,
    install_launcher_update,
};

enum class ArgumentName { none, id, key };

struct CommandSpec {
    CommandName command;
    std::string_view name;
    ArgumentName argument;
};

std::span<const CommandSpec> command_table();

// A decoded call: which command, and its one text argument (empty for commands without one).
struct CommandCall {
    CommandName command;
    std::string argument;

    friend bool operator==(const CommandCall&, const CommandCall&) = default;
};

// Decodes the page's call. `args_json` is the JSON text of the arguments object; members other
// than the command's argument are ignored. Fails with the sentence the page receives.
Described<CommandCall> decode_command_call(std::string_view name, std::string_view args_json);

} // namespace velmora
