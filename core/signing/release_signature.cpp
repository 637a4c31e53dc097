/*
 * Hashes the given bytes with SHA-256 and passes the digest to the P-256 functions, either to sign
 * it or to look for a key that verifies it.
 */
#include "core/signing/release_signature.h"

#include <algorithm>

namespace velmora {
namespace {

Sha256Digest digest_of(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

} // namespace

Described<EcSignature> sign_release_bytes(const EcKeyPair& key, std::string_view bytes) {
    const Sha256Digest digest = digest_of(bytes);
    Described<EcSignature> signature = sign_p256_digest(key, digest);
    // A failed signing skips the check and is returned with its own description.
    if (signature && !verify_p256_digest(key.public_key, *signature, digest))
        return fail("the private key does not belong to the public key stored with it");
    return signature;
}

bool is_signed_by_any(std::span<const EcPublicKey> keys, const EcSignature& signature,
                      std::string_view bytes) {
    // Hashed once for the whole list; the search then stops at the first key that verifies.
    const Sha256Digest digest = digest_of(bytes);
    return std::ranges::any_of(
        keys, [&](const EcPublicKey& key) { return verify_p256_digest(key, signature, digest); });
}

} // namespace velmora
