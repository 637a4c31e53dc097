#pragma once

// ECDSA over the NIST P-256 curve with SHA-256 digests, in the raw forms the key and signature
// files hold. OpenSSL's libcrypto on Linux, CNG (BCrypt) on Windows; the byte layouts below are
// the same on both, so a key made on one platform signs and verifies on the other.

#include "core/failure.h"
#include "core/hashing/sha256.h"

#include <array>
#include <cstdint>

namespace velmora {

// An uncompressed curve point: 0x04, then X and Y as 32-byte big-endian numbers.
using EcPublicKey = std::array<std::uint8_t, 65>;
// The private number d as a 32-byte big-endian number.
using EcPrivateNumber = std::array<std::uint8_t, 32>;
// r then s, each a 32-byte big-endian number.
using EcSignature = std::array<std::uint8_t, 64>;

// A private key keeps its public point beside it: CNG cannot import d alone, and signing checks
// the pair against each other (sign_p256_digest).
struct EcKeyPair {
    EcPrivateNumber private_number;
    EcPublicKey public_key;
};

// A fresh key pair from the system's random source. Fails with a lower-case description when
// the crypto library does.
Described<EcKeyPair> generate_p256_key_pair();

// Signs a SHA-256 digest. The signature is randomised, so two calls give different bytes that
// both verify. Fails when the crypto library rejects the key (d out of range, a point not on the
// curve).
Described<EcSignature> sign_p256_digest(const EcKeyPair& key, const Sha256Digest& digest);

// Whether `signature` is a valid signature of `digest` by `key`. A key that is not a point of the
// curve verifies nothing.
bool verify_p256_digest(const EcPublicKey& key, const EcSignature& signature,
                        const Sha256Digest& digest);

} // namespace velmora
