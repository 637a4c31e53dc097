#pragma once

// The release client: reads a bucket folder's latest.json (and, with release keys, its signature)
// into a validated Release. A failure is one of the sentences of net_sentences.h, which the
// service and the publisher's tool both show as they are. The release's package is fetched by
// package_download.h.

#include "core/failure.h"
#include "core/records/manifest.h"
#include "core/signing/ecdsa_p256.h"
#include "src/net/http_client.h"
#include "src/net/net_sentences.h"

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr std::chrono::seconds kManifestTimeout{20};
inline constexpr std::size_t kManifestTextLimit = 65'536;
// The body of a manifest is read only this far, so a hostile server cannot make the launcher
// hold gigabytes in memory within its 20 seconds. Any text within the limit above fits: no
// supported encoding needs more than four bytes for each byte of UTF-8 it decodes to.
inline constexpr std::size_t kManifestBodyCap = 4 * kManifestTextLimit;

// RELEASE_BASE_URL + "/" + folder + "/latest.json?t=" + whole seconds since 1970 (0 before it).
// The query changes every second, so no cache on the way can answer with an older manifest.
std::string manifest_address(std::string_view base_url, std::string_view folder,
                             std::chrono::system_clock::time_point now);

// The same address with "/latest.json.sig" in place of "/latest.json": the manifest's signature.
std::string signature_address(std::string_view base_url, std::string_view folder,
                              std::chrono::system_clock::time_point now);

// A signature that does not match may be the old half of a pair the publisher is still
// uploading, or one a cache still holds: the pair is fetched once more after this pause.
inline constexpr std::chrono::seconds kSignatureRetryPause{2};
// Sleeps kSignatureRetryPause.
void pause_before_signature_retry();

// Fetches and validates the manifest of bucket folder `folder` (a catalogue product's folder or
// "launcher") with one GET limited to 20 seconds in all. Returns the Release, nullopt when the
// bucket answered 404 (not published), or a sentence of net_sentences.h. Blocks the calling
// thread on the network; keeps no state.
//
// With `release_keys` not empty, a manifest the bucket answered is only read once its signature
// checks out: a second GET for latest.json.sig, with the manifest's query and headers and within
// the same 20 seconds, whose content must be a signature of the manifest body's exact bytes by
// one of the keys. Otherwise: 404 -> safety_check_sentence(kSignatureMissing); a malformed or
// wrong signature -> safety_check_sentence(kSignatureMismatch), but only once
// `pause_before_retry` has returned and the manifest and its signature, fetched again the same
// way, still do not match; no answer, another status or an unreadable body give the manifest's
// own sentences. An unpublished product (manifest 404) needs no signature. A signed body is read
// as a byte-order mark says, else as UTF-8, whatever charset Content-Type names; without keys
// the charset counts.
Described<std::optional<Release>>
fetch_release(HttpClient& client, std::string_view folder,
              std::span<const EcPublicKey> release_keys,
              const std::function<void()>& pause_before_retry = pause_before_signature_retry);

// fetch_release with the build's release keys (release_keys.h); a build without keys asks for
// no signature.
Described<std::optional<Release>> fetch_release(HttpClient& client, std::string_view folder);

} // namespace velmora
