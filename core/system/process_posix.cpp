#include "core/system/command_line.h"
#include "core/system/os_error.h"
#include "core/system/process.h"
#include "core/text/ascii.h"
#include "core/text/utf.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmora {
namespace {

enum class StandardStreams { null_device, inherited };

struct SpawnRequest {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::optional<std::filesystem::path> working_folder;
    StandardStreams streams = StandardStreams::inherited;
};

// The file actions and attributes of one spawn, released whatever happens.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// A program named without a folder is looked for in PATH, never in the current folder.
// A relative path is taken from the launcher's current folder, as on Windows; left relative,
// it would be looked up from the program's working folder, where the child is when it starts.
std::filesystem::path resolve_program(const std::filesystem::path& program) {
    if (program.has_parent_path()) {
        std::error_code ignored;
        const auto absolute = std::filesystem::absolute(program, ignored);
        return absolute.empty() ? program : absolute;
    }
    const char* path_variable = std::getenv("PATH");
    const auto folders = split_posix_path_variable(path_variable ? path_variable : "");
    for (const auto& candidate : bare_program_candidates(program, folders)) {
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return program; // not found: spawning it fails with "No such file or directory"
}

Described<pid_t> spawn(const SpawnRequest& request) {
    SpawnSetup setup;
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A signal mask or an ignored SIGPIPE of the launcher's threads must not reach the program.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&setup.m_attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&setup.m_attributes, &defaults);
    if (request.streams == StandardStreams::null_device) {
        // Its own session: closing the launcher's terminal or process group leaves it running.
        flags |= POSIX_SPAWN_SETSID;
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            posix_spawn_file_actions_addopen(&setup.m_actions, stream, "/dev/null", O_RDWR, 0);
    }
    posix_spawnattr_setflags(&setup.m_attributes, flags);
    if (request.working_folder)
        posix_spawn_file_actions_addchdir_np(&setup.m_actions, request.working_folder->c_str());

    const std::filesystem::path program = resolve_program(request.program);
    std::vector<std::string> words;
    words.push_back(request.program.string());
    words.insert(words.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &setup.m_actions, &setup.m_attributes,
                                  argv.data(), environ);
    if (error != 0)
        return fail(describe_os_error(error));
    return pid;
}

Described<ExitOutcome> wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return fail(describe_last_os_error());
    }
    if (WIFSIGNALED(status))
        return ExitOutcome{128u + static_cast<std::uint32_t>(WTERMSIG(status))};
    return ExitOutcome{static_cast<std::uint32_t>(WEXITSTATUS(status))};
}

// The launcher does not wait for programs it leaves running, but something must collect their
// exit status or each one stays behind as a zombie until the launcher ends.
void reap_when_done(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

Described<void> start_detached(SpawnRequest request) {
    request.streams = StandardStreams::null_device;
    auto pid = spawn(request);
    if (!pid)
        return fail(std::move(pid.error()));
    reap_when_done(*pid);
    return {};
}

// How long xdg-open is given to say whether it found a program. It ends at once when it finds
// none; in desktops it has no helper for it runs the program it found in the foreground, so a
// run still going after this long is a program that opened.
constexpr auto kDesktopOpenVerdictTime = std::chrono::seconds(5);

// The documented exit statuses of xdg-open, as the user reads them.
std::string describe_desktop_open_status(std::uint32_t status) {
    const std::string code = " (xdg-open exit status " + std::to_string(status) + ")";
    switch (status) {
    case 2:
        return "It does not exist" + code;
    case 3:
        return "No program is set up to open it" + code;
    case 4:
        return "The program set up to open it failed" + code;
    default:
        return "It could not be opened" + code;
    }
}

// Hands `target` to the desktop's default program through xdg-open and reads its verdict.
Described<void> open_with_desktop(std::string target) {
    const std::filesystem::path opener = "xdg-open";
    // resolve_program leaves a bare name only when PATH has no such program.
    if (!resolve_program(opener).has_parent_path())
        return fail("Nothing can open it: xdg-open is not installed (the xdg-utils package)");
    auto pid = spawn({opener, {std::move(target)}, std::nullopt, StandardStreams::null_device});
    if (!pid)
        return fail(std::move(pid.error()));
    // The waiting thread outlives this call when xdg-open keeps running: it then collects the
    // exit status once the program ends, so no zombie stays behind.
    auto outcome = std::make_shared<std::promise<Described<ExitOutcome>>>();
    auto verdict = outcome->get_future();
    std::thread([pid = *pid, outcome] { outcome->set_value(wait_for(pid)); }).detach();
    if (verdict.wait_for(kDesktopOpenVerdictTime) == std::future_status::timeout)
        return {};
    auto ended = verdict.get();
    if (!ended)
        return fail(std::move(ended.error()));
    if (ended->exit_code != 0)
        return fail(describe_desktop_open_status(ended->exit_code));
    return {};
}

bool has_msi_extension(const std::filesystem::path& package) {
    // path::extension treats a name whose only dot comes first (".msi") as having none.
    const std::string extension = package.filename().extension().string();
    if (extension.size() != 4)
        return false;
    return ascii_lower(std::string_view(extension).substr(1)) == "msi";
}

} // namespace

Described<void> start_program(const std::filesystem::path& program,
                              std::span<const std::string> arguments,
                              const std::optional<std::filesystem::path>& working_folder) {
    SpawnRequest request{program, {arguments.begin(), arguments.end()}, working_folder};
    if (!request.working_folder && program.has_parent_path())
        request.working_folder = program.parent_path();
    return start_detached(std::move(request));
}

Described<ExitOutcome> run_setup(const std::filesystem::path& package) {
    SpawnRequest request;
    if (has_msi_extension(package)) {
        request.program = "msiexec";
        request.arguments = {"/i", package.string()};
    } else {
        request.program = package;
    }
    if (package.has_parent_path())
        request.working_folder = package.parent_path();
    auto pid = spawn(request);
    if (!pid)
        return fail(std::move(pid.error()));
    return wait_for(*pid);
}

Described<ExitOutcome> start_elevated(const std::filesystem::path&, std::span<const std::string>,
                                      const std::optional<std::filesystem::path>&, ElevatedWait) {
    return fail(std::string(kNoElevatedStart));
}

Described<void> open_folder(const std::filesystem::path& folder) {
    return open_with_desktop(folder.string());
}

Described<void> open_app_settings() {
    return fail(std::string(kNoAppSettingsPage));
}

Described<void> open_https_address(std::string_view address) {
    if (!is_openable_https_address(address))
        return fail(std::string(kOnlyHttpsAddresses));
    return open_with_desktop(std::string(address));
}

} // namespace velmora
