#pragma once

// The checksum of a file already on disk: whether an earlier download can be reused without
// asking the server again, and what a release manifest publishes for a package.

#include "core/failure.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora {

inline constexpr std::size_t kHashBlockSize = 1'048'576; // one buffer of 1 MiB

// A file's exact size and SHA-256, taken from the same bytes.
struct FileDigest {
    std::uint64_t size_bytes = 0;
    std::string sha256; // 64 lower-case hexadecimal digits
};

// Reads the file once from start to end in blocks of up to 1 MiB, so a file of many gigabytes
// never sits in memory. Blocks the calling thread on the disk. Fails with the operating system's
// description of the open or read failure.
Described<FileDigest> digest_file(const std::filesystem::path& path);

// digest_file's SHA-256 alone.
Described<std::string> sha256_file(const std::filesystem::path& path);

} // namespace velmora
