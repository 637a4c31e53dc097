#pragma once

// The command line of one command: its positional arguments and its "--name value" options.
// Values are taken literally, so "--arg --fullscreen" passes "--fullscreen" as the value;
// "--name=value" works too, and "--" ends the options. "--help" or "-h" where an option may
// stand asks for the command's usage. Pure: no input or output.

#include "core/failure.h"

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::release_tool {

enum class OptionArity {
    flag,     // --code-signed
    single,   // --folder F, at most once
    repeated, // --arg A, any number of times, in order
};
enum class Presence { optional, required };

struct OptionSpec {
    std::string_view name; // without the leading "--"
    OptionArity arity = OptionArity::single;
    Presence presence = Presence::optional;
};

struct CommandSyntax {
    std::span<const std::string_view> positionals; // what each positional stands for ("FILE")
    std::span<const OptionSpec> options;
};

class ParsedOptions {
public:
    std::vector<std::string> positionals;
    bool help = false; // --help or -h was met: nothing after it was read, nothing was checked

    bool has(std::string_view name) const;
    // The value of a single option, or nullopt when it was not given.
    std::optional<std::string> value(std::string_view name) const;
    // Every value of a repeated option, in command-line order.
    std::vector<std::string> values(std::string_view name) const;

    void add(std::string_view name, std::string value);

private:
    std::map<std::string, std::vector<std::string>, std::less<>> m_values;
};

// Reads `arguments` (those after the command's name) by `syntax`. Fails with a lower-case
// description of the first problem: "unknown option --x", "--folder needs a value",
// "--folder is given twice", "--code-signed takes no value", "missing --folder",
// "missing FILE", "unexpected argument x".
Described<ParsedOptions> parse_options(const CommandSyntax& syntax,
                                       std::span<const std::string> arguments);

} // namespace velmora::release_tool
