#pragma once

// The signature file a release folder publishes beside its manifest, latest.json.sig: the padded
// base64 (standard alphabet) of the 64-byte signature r||s, 88 characters, followed by at most
// one line end ("\n" or "\r\n"). Nothing else is accepted: no blanks, no second line, no
// other encoding.

#include "core/failure.h"
#include "core/signing/ecdsa_p256.h"

#include <string>
#include <string_view>

namespace velmora {

inline constexpr std::string_view kSignatureFileName = "latest.json.sig";

// The file's text for `signature`: 88 characters and a line feed.
std::string signature_file_text(const EcSignature& signature);

// Reads the file's bytes exactly as served. Fails with a lower-case description ("the signature
// file is empty", "the signature file is not base64", ...).
Described<EcSignature> parse_signature_file(std::string_view bytes);

} // namespace velmora
