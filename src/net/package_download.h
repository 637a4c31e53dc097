#pragma once

// A release's package fetched into the downloads folder: streamed to a partial file through a
// sink that hashes and counts each piece as it writes it, and given its final name only once its
// size and SHA-256 match the release. A failure has its kind and the sentence of net_sentences.h
// that the service and the publisher's tool show as it is.

#include "core/failure.h"
#include "core/progress.h"
#include "core/records/manifest.h"
#include "src/net/cancel_flag.h"
#include "src/net/http_client.h"
#include "src/net/net_sentences.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// The longest wait for the answer to the request and for each piece of the body.
inline constexpr std::chrono::seconds kPieceWait{60};

enum class DownloadErrorKind { cancelled, interrupted, not_saved, checksum_mismatch };
// `text` is the sentence the user reads.
using DownloadError = Failure<DownloadErrorKind>;

// Where a download goes and who hears about it.
struct DownloadTarget {
    std::filesystem::path downloads_folder;
    std::string progress_id; // a product id, or "launcher"
    ProgressSink& progress;
};

// Streams the release's package to {downloads}/{file_name}.part, hashing, writing and counting
// each piece on a worker thread while the next one arrives, and reporting "downloading" progress
// (at most one event per 120 ms, first and last always), then moves it to {downloads}/{file_name}
// once its size and SHA-256 match the release. A verified earlier final file is reused without a
// request, even when `cancel` is set. Otherwise `cancel` is honoured at any moment of the request
// and the body, within a fraction of a second, until the end of the body has been noticed; the
// answer to the request and each piece are awaited for at most 60 seconds. Returns the final file's
// path.
//
// On failure: a cancelled, interrupted or mismatching download deletes its partial file; a
// failed rename leaves the partial file in place. Blocks the calling thread on the network and
// the disk.
std::expected<std::filesystem::path, DownloadError> download_package(HttpClient& client,
                                                                     const DownloadTarget& target,
                                                                     const Release& release,
                                                                     const CancelFlag& cancel);

} // namespace velmora
