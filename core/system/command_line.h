#pragma once

// How the launcher names programs and passes arguments to them, as pure functions so the rules
// can be checked on every platform: Windows command-line quoting and the search for programs
// named without a folder.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// One argument quoted so that the Windows argument splitter (CommandLineToArgvW, the C
// runtime's) gives it back unchanged: an empty argument or one holding a space or a tab is
// wrapped in double quotes; an inner double quote gets a backslash; backslashes standing before a
// double quote (inner, or the closing one) are doubled. Other text is left as it is.
std::string quote_windows_argument(std::string_view argument);

// The command line for CreateProcessW: the program in double quotes (file names cannot hold
// them), then each argument quoted, separated by single spaces.
std::string windows_command_line(std::string_view program, std::span<const std::string> arguments);

// The folders of a Windows PATH value in order: separated by ';', double quotes removed (they
// let a folder hold ';'), empty entries dropped.
std::vector<std::filesystem::path> split_windows_path_variable(std::string_view value);

// The folders of a POSIX PATH value in order: separated by ':', empty entries dropped.
std::vector<std::filesystem::path> split_posix_path_variable(std::string_view value);

// Where a program named without a folder is looked for, in order: `file_name` in each folder.
// Empty and relative folders are left out, so the current folder is never searched.
std::vector<std::filesystem::path>
bare_program_candidates(const std::filesystem::path& file_name,
                        std::span<const std::filesystem::path> folders);

} // namespace velmora
