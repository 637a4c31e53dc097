#include "core/system/process.h"

#include "core/system/command_line.h"
#include "core/text/unicode_text.h"
#include "core/text/utf.h"

namespace velmora {
namespace {

constexpr std::size_t kShortestAddress = 9; // "https://" and one character
constexpr std::size_t kLongestAddress = 2048;

bool is_powershell_single_quote(char32_t c) {
    return c == U'\'' || (c >= U'\u2018' && c <= U'\u201B');
}

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::string powershell_quote(std::string_view text) {
    std::string quoted = "'";
    for (const char32_t c : utf8_to_utf32(text)) {
        // PowerShell also ends a single-quoted string at the typographic single quotes, so they
        // are doubled like the plain one; a name such as "Ann’s games" stays one string.
        if (is_powershell_single_quote(c))
            append_utf8(quoted, c);
        append_utf8(quoted, c);
    }
    quoted.push_back('\'');
    return quoted;
}

std::string elevated_start_command(std::string_view program, std::span<const std::string> arguments,
                                   std::optional<std::string_view> working_folder,
                                   ElevatedWait wait) {
    std::string command = "Start-Process -FilePath " + powershell_quote(program);
    if (!arguments.empty()) {
        // Start-Process joins the list with spaces and adds no quotes of its own, so each item
        // is quoted for the Windows command line first: "a b" stays one argument, and an empty
        // one is not dropped.
        command += " -ArgumentList ";
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (i > 0)
                command.push_back(',');
            command += powershell_quote(quote_windows_argument(arguments[i]));
        }
    }
    if (working_folder)
        command += " -WorkingDirectory " + powershell_quote(*working_folder);
    if (wait == ElevatedWait::until_program_ends)
        command += " -Wait";
    return command;
}

bool is_openable_https_address(std::string_view address) {
    if (address.size() < kShortestAddress || address.size() > kLongestAddress ||
        !address.starts_with("https://") || !is_valid_utf8(address))
        return false;
    for (const char32_t c : utf8_to_utf32(address)) {
        if (is_control(c) || is_unicode_white_space(c) || c == U'"')
            return false;
    }
    return true;
}

} // namespace velmora
