/*
 * Makes P-256 key pairs, signs SHA-256 digests and verifies signatures through OpenSSL's EVP
 * interface, while callers see only fixed-size byte arrays. Signing and verifying both rebuild an
 * EVP_PKEY from those bytes on each call, open a context on it and convert between the raw r||s
 * form and DER. No key or context is kept between calls. A library failure reaches the caller as a
 * short description, or as false when verifying.
 */
#include "core/signing/ecdsa_p256.h"

#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <vector>

namespace velmora {
namespace {

// OpenSSL's objects, each released by its own function; BIGNUMs with a secret are wiped first.
template <typename Object, auto Release>
struct ReleasedBy {
    void operator()(Object* object) const { Release(object); }
};
template <typename Object, auto Release>
using Owned = std::unique_ptr<Object, ReleasedBy<Object, Release>>;

using Pkey = Owned<EVP_PKEY, EVP_PKEY_free>;
using PkeyContext = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using Bignum = Owned<BIGNUM, BN_clear_free>;
using ParamBuild = Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>;
using Params = Owned<OSSL_PARAM, OSSL_PARAM_free>;
using Signature = Owned<ECDSA_SIG, ECDSA_SIG_free>;

// Width in bytes of r, s and the private number: 256 bits / 8. A signature is therefore 64 bytes,
// with s starting at offset 32.
constexpr int kNumberSize = 32;

// Reads exactly kNumberSize big-endian bytes, so `bytes` must have that many left. The result is
// null when OpenSSL cannot allocate the number.
Bignum bignum_from(const std::uint8_t* bytes) {
    return Bignum(BN_bin2bn(bytes, kNumberSize, nullptr));
}

// Builds an EC key of the P-256 group from its public point and, when given, its private number.
// libcrypto checks that the point lies on the curve.
Pkey import_key(const EcPublicKey& public_key, const EcPrivateNumber* private_number) {
    ParamBuild build(OSSL_PARAM_BLD_new());
    if (!build)
        return nullptr;
    // OpenSSL's name for the same curve that key generation below asks for as "P-256". The length
    // 0 in the push makes the builder measure the string itself.
    char group[] = "prime256v1";
    if (OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, 0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, public_key.data(),
                                         public_key.size()) != 1)
        return nullptr;
    // Declared outside the `if` because the builder keeps only a pointer to the number until
    // OSSL_PARAM_BLD_to_param runs. Freeing it earlier would leave that pointer dangling.
    Bignum secret;
    if (private_number) {
        secret = bignum_from(private_number->data());
        if (!secret ||
            OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, secret.get()) != 1)
            return nullptr;
    }
    Params params(OSSL_PARAM_BLD_to_param(build.get()));
    PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1)
        return nullptr;
    EVP_PKEY* key = nullptr;
    // The selection must match what was pushed: a key pair when the private number is present,
    // otherwise the public point alone, which is enough for verifying.
    const int selection = private_number ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
    if (EVP_PKEY_fromdata(context.get(), &key, selection, params.get()) != 1)
        return nullptr;
    return Pkey(key);
}

// A context for signing or verifying SHA-256 digests with `key`.
PkeyContext digest_context(EVP_PKEY* key, int (*init)(EVP_PKEY_CTX*)) {
    PkeyContext context(EVP_PKEY_CTX_new(key, nullptr));
    if (!context || init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha256()) != 1)
        return nullptr;
    return context;
}

// libcrypto speaks DER (SEQUENCE of two INTEGERs); the files hold r||s.
std::vector<unsigned char> der_from_raw(const EcSignature& raw) {
    Signature signature(ECDSA_SIG_new());
    Bignum r = bignum_from(raw.data());
    Bignum s = bignum_from(raw.data() + kNumberSize);
    // ECDSA_SIG_set0 takes over both numbers only when it succeeds. On failure `r` and `s` still
    // own them and free them here, so the releases must come after this check.
    if (!signature || !r || !s || ECDSA_SIG_set0(signature.get(), r.get(), s.get()) != 1)
        return {};
    (void)r.release(); // owned by the signature now
    (void)s.release();
    // A null output asks only for the size, which varies: an INTEGER gains a zero byte when its
    // top bit is set and drops leading zeros. With two 33-byte INTEGERs it is 2 + 2 * (2 + 33) =
    // 72 bytes.
    const int size = i2d_ECDSA_SIG(signature.get(), nullptr);
    if (size <= 0)
        return {};
    std::vector<unsigned char> der(static_cast<std::size_t>(size));
    // i2d_ECDSA_SIG moves the pointer it is given past what it wrote, so it gets a copy and not
    // the vector's own pointer.
    unsigned char* out = der.data();
    if (i2d_ECDSA_SIG(signature.get(), &out) != size)
        return {};
    return der;
}

bool raw_from_der(const std::vector<unsigned char>& der, EcSignature& raw) {
    const unsigned char* in = der.data();
    Signature signature(d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(der.size())));
    if (!signature)
        return false;
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    // `r` and `s` are borrowed from `signature` and must not be freed or used after it.
    ECDSA_SIG_get0(signature.get(), &r, &s);
    // Pads on the left with zeros, so a 31-byte r still fills 32 bytes and s keeps its offset. A
    // number too large for 32 bytes gives -1 and the conversion fails.
    return BN_bn2binpad(r, raw.data(), kNumberSize) == kNumberSize &&
           BN_bn2binpad(s, raw.data() + kNumberSize, kNumberSize) == kNumberSize;
}

} // namespace

Described<EcKeyPair> generate_p256_key_pair() {
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key)
        return fail("the crypto library could not make a P-256 key");
    EcKeyPair pair{};
    std::size_t point_size = 0;
    BIGNUM* secret_raw = nullptr;
    const bool exported =
        EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, pair.public_key.data(),
                                        pair.public_key.size(), &point_size) == 1 &&
        EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &secret_raw) == 1;
    // Takes ownership before the result is checked, so the private number is wiped and freed on
    // the failure path too.
    const Bignum secret(secret_raw);
    // The order matters: `exported` is tested first, so the null number left by a failed export is
    // never converted. The point must fill the array and start with 0x04, the mark of the
    // uncompressed form.
    if (!exported || point_size != pair.public_key.size() || pair.public_key[0] != 0x04 ||
        BN_bn2binpad(secret.get(), pair.private_number.data(), kNumberSize) != kNumberSize)
        return fail("the crypto library could not export a P-256 key");
    return pair;
}

Described<EcSignature> sign_p256_digest(const EcKeyPair& key, const Sha256Digest& digest) {
    const Pkey pkey = import_key(key.public_key, &key.private_number);
    if (!pkey)
        return fail("the private key is not a valid P-256 key");
    const PkeyContext context = digest_context(pkey.get(), EVP_PKEY_sign_init);
    std::size_t size = 0;
    // With a null output this only reports an upper bound for the DER size. The second call stores
    // the real length in `size`, and the buffer is cut to it before parsing.
    if (!context || EVP_PKEY_sign(context.get(), nullptr, &size, digest.data(), digest.size()) != 1)
        return fail("the crypto library could not sign");
    std::vector<unsigned char> der(size);
    if (EVP_PKEY_sign(context.get(), der.data(), &size, digest.data(), digest.size()) != 1)
        return fail("the crypto library could not sign");
    der.resize(size);
    EcSignature raw{};
    if (!raw_from_der(der, raw))
        return fail("the crypto library gave a signature it cannot read back");
    return raw;
}

bool verify_p256_digest(const EcPublicKey& key, const EcSignature& signature,
                        const Sha256Digest& digest) {
    const Pkey pkey = import_key(key, nullptr);
    if (!pkey)
        return false;
    const PkeyContext context = digest_context(pkey.get(), EVP_PKEY_verify_init);
    const std::vector<unsigned char> der = der_from_raw(signature);
    // EVP_PKEY_verify returns 1 for a match, 0 for a mismatch and a negative value for other
    // errors, so the result is compared with 1 and not used as a truth value.
    return context && !der.empty() &&
           EVP_PKEY_verify(context.get(), der.data(), der.size(), digest.data(), digest.size()) ==
               1;
}

} // namespace velmora
