#pragma once

// The exact size and SHA-256 of a package file, read once from start to end in 1 MiB blocks, so
// a package of many gigabytes never sits in memory and its size and checksum come from the same
// bytes.

#include "core/failure.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora::release_tool {

struct PackageDigest {
    std::uint64_t size_bytes = 0;
    std::string sha256; // 64 lower-case hexadecimal digits
};

// Blocks on the disk. Fails with the operating system's description of the open or read failure.
Described<PackageDigest> digest_package(const std::filesystem::path& file);

} // namespace velmora::release_tool
