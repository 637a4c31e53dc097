#pragma once

// A file created only when nothing has that name: never replacing a file, never following a link
// planted there. A private key is created with the owner's access alone from the start, so it is
// never readable by others even for a moment; other files get the folder's usual access.
// new_file_posix.cpp: O_EXCL | O_NOFOLLOW, mode 0600 or 0666 less the umask. new_file_win.cpp:
// CREATE_NEW, with a protected access list that grants the current user alone or the folder's
// inherited one.

#include "core/failure.h"

#include <filesystem>
#include <string_view>

namespace velmora::release_tool {

enum class NewFileAccess {
    owner_only, // a private key
    usual,      // what the folder gives a new file
};

enum class NewFileError {
    exists, // something already has that name: nothing was touched
    failed, // the operating system refused; no file was left behind
};

// Creates `path`, writes `bytes` into it and flushes them to the disk. `text` of a failure is the
// operating system's description.
std::expected<void, Failure<NewFileError>>
create_new_file(const std::filesystem::path& path, std::string_view bytes, NewFileAccess access);

} // namespace velmora::release_tool
