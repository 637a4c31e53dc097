#pragma once

// Installing a ZIP package: unpack it into a staging folder beside its final place, then move
// the staging folder into place in one rename, so a half-unpacked build never stands where an
// installed one is expected.

#include "core/failure.h"
#include "core/placing/place_version.h"
#include "core/progress.h"
#include "core/progress_throttle.h"
#include "core/system/file_ops.h"
#include "core/system/patient_rename.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora {

inline constexpr std::uint64_t kMaxArchiveEntries = 200000;
inline constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{1} << 36; // 64 GiB

struct UnpackRequest {
    std::string product_id;               // names the progress reports
    std::filesystem::path archive;        // the verified package
    std::filesystem::path staging_folder; // "{version}.partial" in the product folder
    std::filesystem::path version_folder; // "{version}" in the product folder
    // The install's cancel request: it ends the wait for a held folder when placing.
    const std::atomic<bool>* cancel = nullptr;
};

// What a test may change; the product always uses the defaults.
struct UnpackSettings {
    std::uint64_t max_entries = kMaxArchiveEntries;
    std::uint64_t max_unpacked_bytes = kMaxUnpackedBytes;
    ProgressThrottle::Clock clock = std::chrono::steady_clock::now;
    // Durability::none leaves the flush of the unpacked files out; the benchmark measures its
    // cost that way.
    Durability durability = Durability::batch;
    // How long placing waits for another program to let go of the folders.
    std::chrono::milliseconds rename_wait = kFolderRenameWait;
};

// Unpacks the archive into the staging folder, flushes every unpacked file to the disk, then
// replaces the version folder with it (place_version_folder: the old copy is moved aside, never
// deleted in place, and stays aside for the caller to delete once the new copy is recorded; a
// folder another program holds is waited for up to settings.rename_wait, or until the request is
// cancelled).
// Returns the root folder of the product's files: the version folder's only entry when that is
// a folder, otherwise the version folder itself. Fails with not_unpacked and what was wrong with
// the archive or the writing (the staging folder keeps what was written), or with the failures
// of place_version_folder.
// Blocking: run it on a worker thread. Reports phase "unpacking" with entries finished and the
// entry count, at most one report per kProgressInterval plus the first and the last.
std::expected<std::filesystem::path, PlacingError> unpack_and_place(const UnpackRequest& request,
                                                                    ProgressSink& progress);
std::expected<std::filesystem::path, PlacingError> unpack_and_place(const UnpackRequest& request,
                                                                    ProgressSink& progress,
                                                                    const UnpackSettings& settings);

// How many more bytes an entry may read when `written` bytes are already out: one more than the
// allowance, so that going over the limit is seen, and never an overflow.
std::uint64_t unpack_read_allowance(std::uint64_t written, std::uint64_t max_unpacked_bytes);

} // namespace velmora
