/*
 * Makes P-256 keys, signs digests and verifies signatures through CNG. Keys cross the interface as
 * plain byte arrays, so signing and verifying each build a key blob, import it into a temporary
 * handle, use it once and let the handle's destructor release it. Generation runs the other way,
 * exporting a new key and splitting the blob into our arrays. The one state shared between calls
 * is the algorithm provider, opened on first use.
 */
#include "core/signing/ecdsa_p256.h"

#include <cstring>
#include <vector>

// bcrypt.h needs the types windows.h defines.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace velmora {
namespace {

constexpr ULONG kNumberSize = 32;

// Negative NTSTATUS values are warnings and errors; zero and above are success and informational
// codes.
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

// Opened once and shared, as for SHA-256: opening is slow and the handle is thread-safe. Null
// when CNG has no ECDSA P-256, in which case every operation below fails.
BCRYPT_ALG_HANDLE ecdsa_provider() {
    // The static's initialiser runs once even when threads race to it. A failed open is remembered
    // too, so it isn't retried while the process lives.
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!succeeded(
                BCryptOpenAlgorithmProvider(&handle, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)))
            return BCRYPT_ALG_HANDLE{nullptr};
        return handle;
    }();
    return provider;
}

// Owns at most one CNG key and destroys it on every return path. Copying is disabled because two
// owners would destroy the same key twice.
class KeyHandle {
public:
    KeyHandle() = default;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() {
        if (m_key)
            BCryptDestroyKey(m_key);
    }
    BCRYPT_KEY_HANDLE get() const { return m_key; }
    // For CNG calls that create a key. Pass it only while the handle is empty: a key already held
    // would be overwritten without being destroyed.
    BCRYPT_KEY_HANDLE* out() { return &m_key; }

private:
    BCRYPT_KEY_HANDLE m_key = nullptr;
};

// CNG's key blobs: a BCRYPT_ECCKEY_BLOB header, then X, Y and (private blobs) d, each 32 bytes
// big-endian, the same numbers as our own layout without the 0x04 prefix.
std::vector<UCHAR> key_blob(ULONG magic, const EcPublicKey& public_key,
                            const EcPrivateNumber* private_number) {
    const BCRYPT_ECCKEY_BLOB header{magic, kNumberSize};
    std::vector<UCHAR> blob(sizeof(header));
    std::memcpy(blob.data(), &header, sizeof(header));
    // Skips the 0x04 prefix, leaving 64 bytes of X and Y. With the 8-byte header a public blob is
    // 72 bytes, and d makes a private one 104.
    blob.insert(blob.end(), public_key.begin() + 1, public_key.end());
    if (private_number)
        blob.insert(blob.end(), private_number->begin(), private_number->end());
    return blob;
}

bool import_key(const EcPublicKey& public_key, const EcPrivateNumber* private_number,
                KeyHandle& key) {
    // The prefix is checked here because the blob has no place for it: CNG would never see a wrong
    // one.
    if (!ecdsa_provider() || public_key[0] != 0x04)
        return false;
    const bool is_private = private_number != nullptr;
    std::vector<UCHAR> blob =
        key_blob(is_private ? BCRYPT_ECDSA_PRIVATE_P256_MAGIC : BCRYPT_ECDSA_PUBLIC_P256_MAGIC,
                 public_key, private_number);
    const bool imported = succeeded(BCryptImportKeyPair(
        ecdsa_provider(), nullptr, is_private ? BCRYPT_ECCPRIVATE_BLOB : BCRYPT_ECCPUBLIC_BLOB,
        key.out(), blob.data(), static_cast<ULONG>(blob.size()), 0));
    // The blob may hold d, so it is wiped before its memory is freed, whether or not the import
    // worked.
    SecureZeroMemory(blob.data(), blob.size());
    return imported;
}

PUCHAR bytes_of(const Sha256Digest& digest) {
    return const_cast<PUCHAR>(digest.data());
}

} // namespace

Described<EcKeyPair> generate_p256_key_pair() {
    KeyHandle key;
    // The order matters: a generated key cannot be used or exported until it is finalised.
    if (!ecdsa_provider() ||
        !succeeded(BCryptGenerateKeyPair(ecdsa_provider(), key.out(), 8 * kNumberSize, 0)) ||
        !succeeded(BCryptFinalizeKeyPair(key.get(), 0)))
        return fail("the crypto library could not make a P-256 key");
    std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kNumberSize);
    ULONG size = 0;
    if (!succeeded(BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                                   static_cast<ULONG>(blob.size()), &size, 0)) ||
        size != blob.size())
        return fail("the crypto library could not export a P-256 key");
    EcKeyPair pair{};
    const UCHAR* numbers = blob.data() + sizeof(BCRYPT_ECCKEY_BLOB);
    pair.public_key[0] = 0x04;
    // X and Y are adjacent in both layouts, so one 64-byte copy moves them; d follows at offset
    // 64.
    std::memcpy(pair.public_key.data() + 1, numbers, 2 * kNumberSize);
    std::memcpy(pair.private_number.data(), numbers + 2 * kNumberSize, kNumberSize);
    SecureZeroMemory(blob.data(), blob.size());
    return pair;
}

Described<EcSignature> sign_p256_digest(const EcKeyPair& key, const Sha256Digest& digest) {
    KeyHandle handle;
    if (!import_key(key.public_key, &key.private_number, handle))
        return fail("the private key is not a valid P-256 key");
    EcSignature signature{};
    ULONG size = 0;
    if (!succeeded(BCryptSignHash(handle.get(), nullptr, bytes_of(digest),
                                  static_cast<ULONG>(digest.size()), signature.data(),
                                  static_cast<ULONG>(signature.size()), &size, 0)) ||
        size != signature.size())
        return fail("the crypto library could not sign");
    return signature;
}

bool verify_p256_digest(const EcPublicKey& key, const EcSignature& signature,
                        const Sha256Digest& digest) {
    KeyHandle handle;
    if (!import_key(key, nullptr, handle))
        return false;
    // CNG reads the signature as r||s, our own layout.
    return succeeded(BCryptVerifySignature(
        handle.get(), nullptr, bytes_of(digest), static_cast<ULONG>(digest.size()),
        const_cast<PUCHAR>(signature.data()), static_cast<ULONG>(signature.size()), 0));
}

} // namespace velmora
