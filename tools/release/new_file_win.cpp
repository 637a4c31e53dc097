/*
 * Creates a new file through the Windows API, with either the folder's inherited access list or
 * one naming the current user alone. For the latter, the user's SID is read from the process
 * token, put into descriptor text and converted to the binary form CreateFileW takes. The access
 * list is thus in force from creation, before write_all puts in the first byte.
 */
#include "core/system/long_path.h"
#include "core/system/os_error.h"
#include "tools/release/new_file.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <windows.h>
// The security descriptor header needs the declarations of windows.h before it.
#include <sddl.h>

namespace velmora::release_tool {
namespace {

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

// "D:P(A;;FA;;;{user})": a protected access list (nothing inherited from the folder) that grants
// full access to the current user and to nobody else.
std::wstring owner_only_descriptor() {
    // The result is empty if any step fails, and create_new_file then gives up instead of creating
    // the file with inherited access.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // This first call has no buffer and serves only to learn the size needed, since a SID varies
    // in length.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<std::byte[]> buffer(new std::byte[size]);
    std::wstring descriptor;
    if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
        LPWSTR sid = nullptr;
        // The Sid pointer leads into buffer, so buffer must live until the conversion to text is
        // done.
        const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.get());
        if (ConvertSidToStringSidW(user->User.Sid, &sid)) {
            descriptor = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return descriptor;
}

Described<void> write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile counts in a 32-bit DWORD, so a larger size_t must not be cast directly. With
        // the cap of 1 MiB, 2.5 MiB go out as 1, 1 and 0.5 MiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return fail(describe_last_os_error());
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file))
        return fail(describe_last_os_error());
    return {};
}

} // namespace

std::expected<void, Failure<NewFileError>>
create_new_file(const std::filesystem::path& path, std::string_view bytes, NewFileAccess access) {
    // Without attributes, the new file takes the access list its folder hands down.
    std::unique_ptr<void, LocalFreer> owned;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (access == NewFileAccess::owner_only) {
        const std::wstring descriptor_text = owner_only_descriptor();
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (descriptor_text.empty() ||
            !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                descriptor_text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
            return fail(NewFileError::failed, describe_last_os_error());
        // The conversion allocates the descriptor for LocalFree to release; owned keeps it alive
        // past CreateFileW, on every return path.
        owned.reset(descriptor);
        attributes.lpSecurityDescriptor = descriptor;
    }

    const std::wstring api_path = windows_api_path(path.native());
    HANDLE file = CreateFileW(api_path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The code is saved at once, because later calls may overwrite the thread's last error.
        const DWORD code = GetLastError();
        const NewFileError kind = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS
                                      ? NewFileError::exists
                                      : NewFileError::failed;
        return fail(kind, describe_os_error(static_cast<int>(code)));
    }
    Described<void> written = write_all(file, bytes);
    // The file was opened with no sharing, so DeleteFileW below would fail while this handle is
    // open.
    CloseHandle(file);
    if (!written) {
        DeleteFileW(api_path.c_str()); // a half-written file is of no use to anyone
        return fail(NewFileError::failed, written.error());
    }
    return {};
}

} // namespace velmora::release_tool
