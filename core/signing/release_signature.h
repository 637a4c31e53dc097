#pragma once

// Signing and checking the exact bytes of a release manifest. The digest is SHA-256 of the bytes
// as published (before any text decoding), so one changed byte, even in blanks, fails the check.

#include "core/failure.h"
#include "core/signing/ecdsa_p256.h"

#include <span>
#include <string_view>

namespace velmora {

// Why a release is refused when its signature is required; the release client wraps them in
// its safety-check sentence.
inline constexpr std::string_view kSignatureMissing = "release signature is missing";
inline constexpr std::string_view kSignatureMismatch = "release signature does not match";

// Signs `bytes` with `key`, then checks the signature against the key's own public point, so a
// private key file whose two halves do not belong together is refused instead of publishing a
// signature nobody can verify. Fails with a lower-case description.
Described<EcSignature> sign_release_bytes(const EcKeyPair& key, std::string_view bytes);

// Whether `signature` over `bytes` was made by any of `keys` (more than one key lets a publisher
// rotate keys: launchers that know both accept either). False for an empty list.
bool is_signed_by_any(std::span<const EcPublicKey> keys, const EcSignature& signature,
                      std::string_view bytes);

} // namespace velmora
