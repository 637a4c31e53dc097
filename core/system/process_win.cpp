#include "core/system/command_line.h"
#include "core/system/long_path.h"
#include "core/system/os_error.h"
#include "core/system/process.h"
#include "core/text/utf.h"
#include "core/text/utf_win.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>
#include <windows.h>

namespace velmora {
namespace {

// Windows will start this program only elevated. Spelled out: mingw-w64's headers lack it.
constexpr DWORD kErrorElevationRequired = 740;

enum class StandardStreams { null_device, inherited };

struct StartRequest {
    std::filesystem::path program; // a path, or a bare name such as "explorer"
    std::vector<std::string> arguments;
    std::optional<std::filesystem::path> working_folder;
    StandardStreams streams = StandardStreams::inherited;
    DWORD creation_flags = 0;
};

// Owns a handle and closes it.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~Handle() {
        if (m_handle && m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    Handle& operator=(Handle&& other) noexcept {
        std::swap(m_handle, other.m_handle);
        return *this;
    }

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// A start failure keeps its Win32 code: error 740 leads to the elevated start.
struct StartError {
    DWORD code;
};

std::filesystem::path module_folder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return std::filesystem::path(buffer.substr(0, length)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
}

template <typename Getter>
std::filesystem::path system_folder(Getter getter) {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = getter(buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::filesystem::path(std::wstring(buffer, length));
}

std::string path_variable() {
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"PATH", value.data(), size);
    value.resize(length < size ? length : 0);
    return wide_to_utf8(value);
}

bool is_existing_file(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool has_exe_extension(const std::filesystem::path& name) {
    const std::wstring extension = name.extension().wstring();
    return extension.size() == 4 && extension[0] == L'.' && (extension[1] | 0x20) == L'e' &&
           (extension[2] | 0x20) == L'x' && (extension[3] | 0x20) == L'e';
}

// Windows' own order for a bare name, without the current folder: the launcher's folder, the
// system folder, the Windows folder, then PATH.
std::optional<std::filesystem::path> find_bare_program(const std::filesystem::path& name) {
    std::vector<std::filesystem::path> folders = {
        module_folder(), system_folder(GetSystemDirectoryW), system_folder(GetWindowsDirectoryW)};
    for (auto& folder : split_windows_path_variable(path_variable()))
        folders.push_back(std::move(folder));
    std::filesystem::path file_name = name;
    if (!has_exe_extension(name))
        file_name += L".exe";
    for (const auto& candidate : bare_program_candidates(file_name, folders)) {
        if (is_existing_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::expected<Handle, StartError> open_null_device() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE handle =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(StartError{GetLastError()});
    return Handle(handle);
}

// The launcher's own standard handle, as a copy the child can inherit; none when the launcher
// has no such handle (a windowed program usually has none).
Handle inheritable_copy(DWORD which) {
    const HANDLE own = GetStdHandle(which);
    if (own == nullptr || own == INVALID_HANDLE_VALUE)
        return Handle();
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return Handle();
    return Handle(copy);
}

struct StartedProcess {
    Handle process;
    Handle thread;
};

// CreateProcessW that lets the child inherit only the standard handles in `startup`, never the
// other inheritable handles of the launcher (such as those another start made at the same moment
// on another thread): the handles are named in a PROC_THREAD_ATTRIBUTE_HANDLE_LIST.
BOOL create_process_with_own_handles(const wchar_t* application, wchar_t* command_line,
                                     DWORD creation_flags, const wchar_t* working_folder,
                                     const STARTUPINFOW& startup, PROCESS_INFORMATION& started) {
    std::vector<HANDLE> handles;
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (handle && handle != INVALID_HANDLE_VALUE &&
            std::find(handles.begin(), handles.end(), handle) == handles.end())
            handles.push_back(handle); // listing a handle twice is refused

    STARTUPINFOEXW extended{};
    extended.StartupInfo = startup;
    extended.StartupInfo.cb = sizeof extended;
    if (handles.empty())
        return CreateProcessW(application, command_line, nullptr, nullptr, FALSE, creation_flags,
                              nullptr, working_folder, &extended.StartupInfo, &started);

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<std::byte> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return FALSE;
    BOOL created = FALSE;
    if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                  handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
        extended.lpAttributeList = attributes;
        created = CreateProcessW(application, command_line, nullptr, nullptr, TRUE,
                                 creation_flags | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                 working_folder, &extended.StartupInfo, &started);
    }
    const DWORD error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    SetLastError(error);
    return created;
}

std::expected<StartedProcess, StartError> start(const StartRequest& request) {
    std::filesystem::path application = request.program;
    if (!request.program.has_parent_path()) {
        const auto found = find_bare_program(request.program);
        if (!found)
            return std::unexpected(StartError{ERROR_FILE_NOT_FOUND});
        application = *found;
    }
    std::wstring command_line =
        utf8_to_wide(windows_command_line(path_to_utf8(request.program), request.arguments));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    Handle null_device;
    Handle inherited[3];
    if (request.streams == StandardStreams::null_device) {
        auto opened = open_null_device();
        if (!opened)
            return std::unexpected(opened.error());
        null_device = std::move(*opened);
        startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device.get();
    } else {
        inherited[0] = inheritable_copy(STD_INPUT_HANDLE);
        inherited[1] = inheritable_copy(STD_OUTPUT_HANDLE);
        inherited[2] = inheritable_copy(STD_ERROR_HANDLE);
        startup.hStdInput = inherited[0].get();
        startup.hStdOutput = inherited[1].get();
        startup.hStdError = inherited[2].get();
    }
    // Programs deep in a product tree may lie beyond MAX_PATH; the command line keeps the plain
    // path, which is what the program sees as its own name.
    const std::wstring application_path = windows_api_path(application.native());
    const std::wstring folder = request.working_folder
                                    ? windows_api_path(request.working_folder->native())
                                    : std::wstring();

    PROCESS_INFORMATION started{};
    if (!create_process_with_own_handles(
            application_path.c_str(), command_line.data(), request.creation_flags,
            request.working_folder ? folder.c_str() : nullptr, startup, started))
        return std::unexpected(StartError{GetLastError()});
    return StartedProcess{Handle(started.hProcess), Handle(started.hThread)};
}

Described<ExitOutcome> wait_for(const StartedProcess& process) {
    if (WaitForSingleObject(process.process.get(), INFINITE) == WAIT_FAILED)
        return fail(describe_last_os_error());
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(process.process.get(), &exit_code))
        return fail(describe_last_os_error());
    return ExitOutcome{exit_code};
}

std::string describe(StartError error) {
    return describe_os_error(static_cast<int>(error.code));
}

// Starts a program the launcher does not wait for; the handles are closed on return.
Described<void> start_and_forget(const StartRequest& request) {
    auto started = start(request);
    if (!started)
        return fail(describe(started.error()));
    return {};
}

bool has_msi_extension(const std::filesystem::path& package) {
    // path::extension treats a name whose only dot comes first (".msi") as having none.
    const std::wstring extension = package.filename().extension().wstring();
    return extension.size() == 4 && extension[0] == L'.' && (extension[1] | 0x20) == L'm' &&
           (extension[2] | 0x20) == L's' && (extension[3] | 0x20) == L'i';
}

std::optional<std::filesystem::path> parent_folder(const std::filesystem::path& path) {
    if (!path.has_parent_path())
        return std::nullopt;
    return path.parent_path();
}

} // namespace

Described<void> start_program(const std::filesystem::path& program,
                              std::span<const std::string> arguments,
                              const std::optional<std::filesystem::path>& working_folder) {
    StartRequest request{program,
                         {arguments.begin(), arguments.end()},
                         working_folder ? working_folder : parent_folder(program),
                         StandardStreams::null_device};
    auto started = start(request);
    if (started)
        return {};
    if (started.error().code != kErrorElevationRequired)
        return fail(describe(started.error()));
    auto elevated =
        start_elevated(program, arguments, request.working_folder, ElevatedWait::until_started);
    if (!elevated)
        return fail(std::move(elevated.error()));
    return {};
}

Described<ExitOutcome> run_setup(const std::filesystem::path& package) {
    StartRequest request;
    if (has_msi_extension(package)) {
        request.program = L"msiexec";
        request.arguments = {"/i", path_to_utf8(package)};
    } else {
        request.program = package;
    }
    request.working_folder = parent_folder(package);
    auto started = start(request);
    if (!started) {
        if (started.error().code != kErrorElevationRequired)
            return fail(describe(started.error()));
        // Elevate the package itself; msiexec asks for elevation on its own when it needs to.
        return start_elevated(package, {}, request.working_folder,
                              ElevatedWait::until_program_ends);
    }
    return wait_for(*started);
}

Described<ExitOutcome> start_elevated(const std::filesystem::path& program,
                                      std::span<const std::string> arguments,
                                      const std::optional<std::filesystem::path>& working_folder,
                                      ElevatedWait wait) {
    std::optional<std::string> folder_text;
    if (working_folder)
        folder_text = path_to_utf8(*working_folder);
    StartRequest request;
    request.program = L"powershell";
    request.arguments = {
        "-NoProfile", "-NonInteractive", "-Command",
        elevated_start_command(path_to_utf8(program), arguments, folder_text, wait)};
    request.creation_flags = CREATE_NO_WINDOW;
    auto started = start(request);
    if (!started)
        return fail(describe(started.error()));
    // PowerShell ends once the program has started, or with -Wait once it has ended.
    return wait_for(*started);
}

Described<void> open_folder(const std::filesystem::path& folder) {
    return start_and_forget({L"explorer", {path_to_utf8(folder)}, std::nullopt});
}

Described<void> open_app_settings() {
    return start_and_forget({L"explorer", {"ms-settings:appsfeatures"}, std::nullopt});
}

Described<void> open_https_address(std::string_view address) {
    if (!is_openable_https_address(address))
        return fail(std::string(kOnlyHttpsAddresses));
    return start_and_forget(
        {L"rundll32", {"url.dll,FileProtocolHandler", std::string(address)}, std::nullopt});
}

} // namespace velmora
