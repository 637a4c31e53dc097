#pragma once

// Small records the launcher keeps in its data folder (state.json, seen_versions.json), replaced
// so that a power cut leaves the old file or the new one, never an empty or half-written one,
// and a damaged one is kept for a person to look at instead of being overwritten.

#include "core/failure.h"

#include <filesystem>
#include <string_view>

namespace velmora {

// What becomes of the file being replaced.
enum class OldFile {
    replaced,  // the new content takes its name
    set_aside, // it is damaged: renamed to {file}.damaged (or .damaged.N) first, so it is kept
};

// Writes `text` to {file}.tmp, flushes it to the disk, then renames it over `file` and flushes
// the folder, creating missing parent folders first. Fails with the OS description of the failed
// operation; `file` is then unchanged (or, after a failed rename of the new content, already set
// aside under its damaged name).
Described<void> replace_file_durably(const std::filesystem::path& file, std::string_view text,
                                     OldFile old_file);

} // namespace velmora
