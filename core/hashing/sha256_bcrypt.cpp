#include "core/hashing/sha256.h"

#include <cstdlib>

// bcrypt.h needs the types windows.h defines.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace velmora {
namespace {

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

// The provider is opened once and shared: opening it is slow, and a provider handle may be
// used from several threads at once.
BCRYPT_ALG_HANDLE sha256_provider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!succeeded(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            std::abort();
        return handle;
    }();
    return provider;
}

} // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash)
            BCryptDestroyHash(hash);
    }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    // Without a working hash the download could not be verified; stopping is the honest choice.
    if (!succeeded(BCryptCreateHash(sha256_provider(), &m_state->hash, nullptr, 0, nullptr, 0, 0)))
        std::abort();
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    while (!bytes.empty()) {
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30));
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
        if (!succeeded(BCryptHashData(m_state->hash, data, chunk, 0)))
            std::abort();
        bytes.remove_prefix(chunk);
    }
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    if (!succeeded(BCryptFinishHash(m_state->hash, digest.data(), digest.size(), 0)))
        std::abort();
    return digest;
}

} // namespace velmora
