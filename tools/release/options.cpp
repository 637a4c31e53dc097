/*
 * Reads a command line against a CommandSyntax in one pass from left to right. parse_options sorts
 * each argument into positional, end marker, help or option; read_option checks an option and
 * stores its value in ParsedOptions. Required options and missing positionals are looked at only
 * after the loop, so a malformed argument is reported before a missing one. The first problem ends
 * the parse.
 */
#include "tools/release/options.h"

#include <algorithm>

namespace velmora::release_tool {
namespace {

const OptionSpec* find_option(const CommandSyntax& syntax, std::string_view name) {
    const auto found = std::ranges::find(syntax.options, name, &OptionSpec::name);
    return found == syntax.options.end() ? nullptr : &*found;
}

// Everything after the command's name is read in one pass; what is missing is looked at after.
Described<void> check_complete(const CommandSyntax& syntax, const ParsedOptions& parsed) {
    for (const OptionSpec& option : syntax.options) {
        if (option.presence == Presence::required && !parsed.has(option.name))
            return fail("missing --" + std::string(option.name));
    }
    // The count already read is also the index of the first one missing: with none read, the
    // message names positionals[0].
    if (parsed.positionals.size() < syntax.positionals.size())
        return fail("missing " + std::string(syntax.positionals[parsed.positionals.size()]));
    return {};
}

// Reads the option at arguments[index], and its value: "--name=value", or the next argument
// (then `index` moves past it).
Described<void> read_option(const CommandSyntax& syntax, std::span<const std::string> arguments,
                            std::size_t& index, ParsedOptions& parsed) {
    const std::string& argument = arguments[index];
    // The caller sends only arguments that start with "-" and are longer than that, so there are
    // at least two characters and substr(2) cannot throw.
    const std::string_view written = std::string_view(argument).substr(2);
    const std::size_t equals = written.find('=');
    // Only the first "=" splits: "--arg=a=b" gives the name "arg" and the value "a=b". Without
    // one, equals is npos and the name is the whole rest.
    const std::string_view name = written.substr(0, equals);
    // The prefix test matters because two characters were cut off unseen: "-xfolder" would
    // otherwise pass for "--folder".
    const OptionSpec* option = argument.starts_with("--") ? find_option(syntax, name) : nullptr;
    if (!option)
        return fail("unknown option " + argument.substr(0, argument.find('=')));
    const std::string shown = "--" + std::string(name);
    if (option->arity == OptionArity::flag) {
        if (equals != written.npos)
            return fail(shown + " takes no value");
        // A flag is stored as one empty string, which is enough for has(). Giving it twice is
        // accepted and changes nothing.
        parsed.add(name, {});
        return {};
    }
    if (option->arity == OptionArity::single && parsed.has(name))
        return fail(shown + " is given twice");
    // "--filename=" counts as given with an empty value, which is not the same as leaving it out.
    if (equals != written.npos)
        parsed.add(name, std::string(written.substr(equals + 1)));
    else if (index + 1 < arguments.size())
        parsed.add(name, arguments[++index]);
    else
        return fail(shown + " needs a value");
    return {};
}

} // namespace

bool ParsedOptions::has(std::string_view name) const {
    return m_values.contains(name);
}

std::optional<std::string> ParsedOptions::value(std::string_view name) const {
    const auto found = m_values.find(name);
    if (found == m_values.end() || found->second.empty())
        return std::nullopt;
    return found->second.back();
}

std::vector<std::string> ParsedOptions::values(std::string_view name) const {
    const auto found = m_values.find(name);
    return found == m_values.end() ? std::vector<std::string>{} : found->second;
}

void ParsedOptions::add(std::string_view name, std::string value) {
    // The first value creates the list and later ones go to its end, which keeps command-line
    // order for repeated options.
    m_values[std::string(name)].push_back(std::move(value));
}

Described<ParsedOptions> parse_options(const CommandSyntax& syntax,
                                       std::span<const std::string> arguments) {
    ParsedOptions parsed;
    bool options_ended = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // A lone "-" is a positional, and after "--" so is everything else, even "-x".
        if (options_ended || !argument.starts_with("-") || argument == "-") {
            // Stopping surplus positionals here means check_complete only has to look for too few.
            if (parsed.positionals.size() == syntax.positionals.size())
                return fail("unexpected argument " + argument);
            parsed.positionals.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help" || argument == "-h") {
            // A fresh result drops whatever was read so far, and returning here skips the
            // completeness check, so "make --help" works without the required options. A bad
            // argument before --help is still reported instead.
            ParsedOptions help;
            help.help = true;
            return help;
        } else if (auto read = read_option(syntax, arguments, index, parsed); !read) {
            return std::unexpected(read.error());
        }
    }
    if (auto complete = check_complete(syntax, parsed); !complete)
        return std::unexpected(complete.error());
    return parsed;
}

} // namespace velmora::release_tool
