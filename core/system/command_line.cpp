#include "core/system/command_line.h"

#include "core/text/utf.h"

namespace velmora {

std::string quote_windows_argument(std::string_view argument) {
    const bool wrap = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
    std::string quoted;
    if (wrap)
        quoted.push_back('"');
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
        } else {
            // The splitter reads 2n backslashes before a quote as n, and 2n+1 as n and a literal
            // quote: double the run and add one for the quote itself.
            if (c == '"')
                quoted.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        quoted.push_back(c);
    }
    if (wrap) {
        quoted.append(backslashes, '\\');
        quoted.push_back('"');
    }
    return quoted;
}

std::string windows_command_line(std::string_view program, std::span<const std::string> arguments) {
    // The splitter takes the first word up to the next double quote, without escapes.
    std::string line = "\"" + std::string(program) + "\"";
    for (const std::string& argument : arguments) {
        line.push_back(' ');
        line += quote_windows_argument(argument);
    }
    return line;
}

std::vector<std::filesystem::path> split_windows_path_variable(std::string_view value) {
    std::vector<std::filesystem::path> folders;
    std::string folder;
    bool quoted = false;
    auto finish = [&] {
        if (!folder.empty())
            folders.push_back(path_from_utf8(folder));
        folder.clear();
    };
    for (const char c : value) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            finish();
        else
            folder.push_back(c);
    }
    finish();
    return folders;
}

std::vector<std::filesystem::path> split_posix_path_variable(std::string_view value) {
    std::vector<std::filesystem::path> folders;
    while (!value.empty()) {
        const std::size_t colon = value.find(':');
        const std::string_view folder = value.substr(0, colon);
        if (!folder.empty())
            folders.push_back(path_from_utf8(folder));
        if (colon == std::string_view::npos)
            break;
        value.remove_prefix(colon + 1);
    }
    return folders;
}

std::vector<std::filesystem::path>
bare_program_candidates(const std::filesystem::path& file_name,
                        std::span<const std::filesystem::path> folders) {
    std::vector<std::filesystem::path> candidates;
    for (const auto& folder : folders) {
        // A relative folder would be looked up from the current folder, which may be anywhere.
        if (folder.empty() || folder.is_relative())
            continue;
        candidates.push_back(folder / file_name);
    }
    return candidates;
}

} // namespace velmora
