#pragma once

// What the user reads when a release or its package cannot be fetched.
//
// These sentences stay with the network layer, not with the commands that show them, because the
// publisher's tool (tools/release) prints the same ones when it checks a bucket the way the
// launcher would, and that tool sits on this layer without the service; the page also matches
// kDownloadCancelled (ui/src/bridge/contract.json), so the download compares against this one
// text. Nothing else below the commands writes a sentence.

#include <string>
#include <string_view>

namespace velmora {

// --- the release manifest (release_client.h)
inline constexpr std::string_view kServerUnreachable =
    "The download server could not be reached. Check your connection and try again.";
inline constexpr std::string_view kReleaseUnreadable = "The release information could not be read.";

inline std::string server_status_sentence(int status) {
    return "The download server answered with status " + std::to_string(status) + ".";
}
// `problem` is a lower-case description ("release manifest was rejected: ...").
inline std::string safety_check_sentence(std::string_view problem) {
    return "The release information failed a safety check: " + std::string(problem) + ".";
}

// --- the package (package_download.h)
inline constexpr std::string_view kDownloadCancelled = "Download cancelled.";
inline constexpr std::string_view kDownloadInterrupted =
    "The download was interrupted. Check your connection and try again.";
inline constexpr std::string_view kChecksumMismatch =
    "The downloaded file did not match its published checksum, so it was discarded.";

// `error` is the operating system's description.
inline std::string not_saved_sentence(std::string_view error) {
    return "The download could not be saved to disk (" + std::string(error) + ").";
}

} // namespace velmora
