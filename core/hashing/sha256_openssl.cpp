#include "core/hashing/sha256.h"

#include <cstdlib>
#include <openssl/evp.h>

namespace velmora {

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    m_state->context = EVP_MD_CTX_new();
    // Failing to set up SHA-256 means the process is out of memory or libcrypto is broken; a
    // checksum that silently stays unverified would be worse than stopping.
    if (!m_state->context || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1)
        std::abort();
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    if (!bytes.empty() && EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size()) != 1)
        std::abort();
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_state->context, digest.data(), &length) != 1 ||
        length != digest.size())
        std::abort();
    return digest;
}

} // namespace velmora
