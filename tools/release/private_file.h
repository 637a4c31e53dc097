#pragma once

// A new file only its owner can read, for a private key: created only when nothing has that name
// (never replacing a key, never following a link planted there), with the owner's access alone
// from the start, so the key is never readable by others even for a moment.
// private_file_posix.cpp: mode 0600 and O_EXCL. private_file_win.cpp: CREATE_NEW with a
// protected access list that grants the current user alone.

#include "core/failure.h"

#include <filesystem>
#include <string_view>

namespace velmora::release_tool {

enum class PrivateFileError {
    exists, // something already has that name: nothing was touched
    failed, // the operating system refused; no file was left behind
};

// Creates `path` and writes `bytes` into it. `text` of a failure is the operating system's
// description.
std::expected<void, Failure<PrivateFileError>>
create_private_file(const std::filesystem::path& path, std::string_view bytes);

} // namespace velmora::release_tool
