#include "src/service/error_stream.h"

#include <cstdio>
#include <iostream>
#include <windows.h>

namespace velmora {
namespace {

bool has_usable_error_handle() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void connect_error_stream() {
    if (has_usable_error_handle()) {
        return; // redirected by the caller (a pipe, a file) or a console program's own stream
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return; // started from Explorer or a shortcut: nobody to tell
    }
    if (std::freopen("CONOUT$", "w", stderr)) {
        std::cerr.clear();
    }
}

} // namespace velmora
