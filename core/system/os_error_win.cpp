/*
 * Turns Win32 error codes into the system's message in UTF-8 with the number appended. The
 * overload for an error_code and describe_last_os_error() both settle on a native code first and
 * then go through the overload that takes an int.
 */
#include "core/system/os_error.h"
#include "core/text/utf.h"
#include "core/text/utf_win.h"

#include <cerrno>
#include <windows.h>

namespace velmora {
namespace {

// libstdc++'s filesystem on Windows reports some failures as errno values; these are the
// Win32 codes that mean the same, so the user sees the number Windows itself would give.
int win32_code_for_errno(int value) {
    switch (value) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBUSY:
        return ERROR_BUSY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTDIR:
        return ERROR_DIRECTORY;
    case EIO:
        return ERROR_GEN_FAILURE;
    default:
        return value;
    }
}

std::wstring trim_trailing_space(std::wstring text) {
    // System messages usually end in a line break, which would otherwise split the text from the
    // "(os error N)" after it.
    while (!text.empty() && iswspace(text.back()))
        text.pop_back();
    return text;
}

} // namespace

std::string describe_os_error(int code) {
    wchar_t* buffer = nullptr;
    // Some system messages hold placeholders such as %1; as no arguments are passed, these must be
    // left unexpanded.
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // FormatMessageW allocates the text itself here and stores its address in `buffer`, hence the
    // cast; LocalFree releases it once the text is copied.
    const DWORD length = FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length == 0) {
        const DWORD format_error = GetLastError();
        message = "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
                  std::to_string(format_error) + ")";
    } else {
        message = wide_to_utf8(trim_trailing_space(std::wstring(buffer, length)));
        LocalFree(buffer);
    }
    return message + " (os error " + std::to_string(code) + ")";
}

std::string describe_os_error(const std::error_code& error) {
    // A generic EEXIST (17) becomes ERROR_ALREADY_EXISTS (183); looked up unmapped, 17 would give
    // the text of ERROR_NOT_SAME_DEVICE.
    if (error.category() == std::generic_category())
        return describe_os_error(win32_code_for_errno(error.value()));
    return describe_os_error(error.value());
}

int last_os_error_code() {
    return static_cast<int>(GetLastError());
}

std::string describe_last_os_error() {
    return describe_os_error(last_os_error_code());
}

} // namespace velmora
