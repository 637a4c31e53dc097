#pragma once

// A latest.json on disk, read the way the launcher reads the body of one it fetched: at most as
// many bytes as it would take in, decoded as a body without a Content-Type (a byte-order mark
// decides, UTF-8 otherwise, malformed sequences become U+FFFD), and refused above the same text
// limit. So a file that passes here passes in the launcher when the bucket serves it as
// application/json without a charset.

#include "core/failure.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace velmora::release_tool {

struct ManifestFile {
    enum class Verdict {
        text,     // `text` holds what parse_release gets
        too_long, // longer than the launcher reads: it says "could not be read"
    };
    Verdict verdict = Verdict::text;
    std::string text;
};

// The file's bytes as they are, up to one byte more than the launcher ever reads of a manifest
// (so a longer file shows without being read whole). Blocks on the disk; fails with the
// operating system's description of the open or read failure.
Described<std::string> read_manifest_bytes(const std::filesystem::path& file);

// Blocks on the disk; fails with the operating system's description of the open or read failure.
Described<ManifestFile> read_manifest_file(const std::filesystem::path& file);

} // namespace velmora::release_tool
