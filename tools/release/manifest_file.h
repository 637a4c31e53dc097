#pragma once

// A latest.json on disk, read the way the launcher reads the body of one it fetched: at most as
// many bytes as it would take in, decoded as a body without a Content-Type (a byte-order mark
// decides, UTF-8 otherwise, malformed sequences become U+FFFD), and refused above the same text
// limit. So a file that passes here passes in the launcher when the bucket serves it as
// application/json without a charset.

#include "core/failure.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::release_tool {

// The file's bytes as they are, up to one byte more than the launcher ever reads of a manifest
// (so a longer file shows without being read whole). Blocks on the disk; fails with the
// operating system's description of the open or read failure.
Described<std::string> read_manifest_bytes(const std::filesystem::path& file);

// Whether the launcher reads these bytes at all: it gives up on a body above its cap.
bool within_body_cap(std::string_view bytes);

// The text parse_release gets from these bytes, or nullopt when the launcher would say it could
// not be read (more than 65,536 bytes of text). Pure.
std::optional<std::string> manifest_text_of(std::string_view bytes);

} // namespace velmora::release_tool
