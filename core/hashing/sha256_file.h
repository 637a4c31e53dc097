#pragma once

// The checksum of a file already on disk, used to decide whether an earlier download can be
// reused without asking the server again.

#include "core/failure.h"

#include <filesystem>
#include <string>

namespace velmora {

inline constexpr std::size_t kHashBlockSize = 1'048'576; // one buffer of 1 MiB

// Reads the file from start to end in blocks of up to 1 MiB and returns its SHA-256 digest as
// 64 lower-case hexadecimal digits. Blocks the calling thread on the disk. Fails with the
// operating system's description of the open or read failure.
Described<std::string> sha256_file(const std::filesystem::path& path);

} // namespace velmora
