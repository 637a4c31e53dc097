#pragma once

// The written forms of release-signing keys.
//
// Public keys (the build setting VELMORA_RELEASE_PUBLIC_KEYS, and what `keygen` prints): each key
// is the padded base64 (standard alphabet) of its 65-byte uncompressed point, 88 characters
// starting "B". A list separates keys with commas or semicolons (a CMake list); blanks around a
// key and empty entries are ignored, so an empty text is an empty list.
//
// Private key file, three lines, each ended by a line feed (a carriage return before it is
// accepted, the last line end may be missing):
//
//     velmora release private key
//     private <base64 of the 32-byte private number d>
//     public <base64 of the 65-byte public point>

#include "core/failure.h"
#include "core/signing/ecdsa_p256.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr std::string_view kPrivateKeyFileHeader = "velmora release private key";

// The 88-character base64 text of `key`.
std::string public_key_text(const EcPublicKey& key);

// The keys of a list as described above. Fails with a lower-case description naming the first
// bad key by its position, counted from 1 ("public key 2 is not ..."). Checks the form only:
// whether a point lies on the curve is found when it verifies (a key off the curve verifies
// nothing).
Described<std::vector<EcPublicKey>> parse_public_keys(std::string_view list);

// The private key file's text for `key`, ending with a line feed.
std::string private_key_file_text(const EcKeyPair& key);

// Reads a private key file. Fails with a lower-case description of what is wrong with it; the
// description never contains key material.
Described<EcKeyPair> parse_private_key_file(std::string_view text);

} // namespace velmora
