#pragma once

// Everything the launcher starts outside itself: product programs, downloaded setup programs,
// the file manager for folders, the installed-apps settings page and the default browser.
// Each call fixes what is started, with which arguments and working folder, and whether it is
// waited for. All calls block only as described, keep no state and may run on any thread.
// Failures are lower-case descriptions, "{system message} (os error {code})" for system calls.
//
// On Windows a program that Windows starts only elevated (error 740) is started once more
// through PowerShell's Start-Process, which shows the elevation prompt. Other systems have no
// such fallback.

#include "core/failure.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// The exit code of a process that was waited for. Callers do not interpret it. On Linux a
// program ended by a signal reports 128 + the signal number, as shells do.
struct ExitOutcome {
    std::uint32_t exit_code;

    friend bool operator==(const ExitOutcome&, const ExitOutcome&) = default;
};

// Whether an elevated start waits for the program itself or only for it to be started.
enum class ElevatedWait { until_started, until_program_ends };

inline constexpr std::string_view kOnlyHttpsAddresses = "only https addresses can be opened";
inline constexpr std::string_view kNoAppSettingsPage =
    "this system has no settings page for installed apps";
inline constexpr std::string_view kNoElevatedStart =
    "this system cannot start programs with elevated rights";

// Starts `program` with `arguments`, its standard streams on the null device, and leaves it
// running on its own (on Linux in a session of its own, so it outlives the launcher). The
// working folder is `working_folder`, else the program's parent folder. Returns once the
// process exists.
Described<void> start_program(const std::filesystem::path& program,
                              std::span<const std::string> arguments,
                              const std::optional<std::filesystem::path>& working_folder);

// Runs a downloaded setup package in its own folder and waits, without a time limit, until it
// ends. A package named *.msi (any case) is run by "msiexec /i {package}"; any other package is
// run itself. The standard streams are the launcher's own.
Described<ExitOutcome> run_setup(const std::filesystem::path& package);

// Starts `program` through PowerShell's Start-Process, which asks for elevation, with no
// console window, and waits for PowerShell to end (which, with `until_program_ends`, is when the
// program ends). The outcome is PowerShell's exit code. Not available outside Windows.
Described<ExitOutcome> start_elevated(const std::filesystem::path& program,
                                      std::span<const std::string> arguments,
                                      const std::optional<std::filesystem::path>& working_folder,
                                      ElevatedWait wait);

// Shows a folder in the system's file manager (Explorer; xdg-open on Linux). Does not wait for
// the file manager. On Linux xdg-open's own verdict is read (for up to 5 seconds): a missing
// xdg-open, no program for the folder, or a program that failed at once is a failure.
Described<void> open_folder(const std::filesystem::path& folder);

// Opens the installed-apps page of Windows Settings. Does not wait. Linux has no such page and
// fails with kNoAppSettingsPage.
Described<void> open_app_settings();

// Opens an https address in the default browser. Refuses, with kOnlyHttpsAddresses, any
// address that is_openable_https_address rejects. Does not wait for the browser; on Linux
// xdg-open's verdict is read as for open_folder.
Described<void> open_https_address(std::string_view address);

// `text` as one single-quoted PowerShell string: single quotes doubled, wrapped in single quotes.
std::string powershell_quote(std::string_view text);

// The PowerShell command that start_elevated runs: Start-Process with -FilePath, -ArgumentList
// (when there are arguments), -WorkingDirectory (when given) and -Wait (when asked for), every
// value quoted with powershell_quote. Each argument is quoted for the Windows command line
// (quote_windows_argument) inside its PowerShell quotes, since Start-Process only joins the
// items with spaces: the program receives every argument unchanged.
std::string elevated_start_command(std::string_view program, std::span<const std::string> arguments,
                                   std::optional<std::string_view> working_folder,
                                   ElevatedWait wait);

// An address the launcher hands to the browser: 9 to 2048 bytes of well-formed UTF-8, beginning
// with "https://", with no control character, no white space and no double quote, so that it
// stays one argument whatever program receives it.
bool is_openable_https_address(std::string_view address);

} // namespace velmora
