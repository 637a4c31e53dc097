#pragma once

// SHA-256 (FIPS 180-4) computed piece by piece, so a download can be hashed as it arrives and
// never has to be read back. OpenSSL's EVP on Linux, CNG (BCrypt) on Windows: both use the
// processor's hashing instructions where it has them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void update(std::string_view bytes);
    // Ends the computation; the object must not be updated afterwards.
    Sha256Digest finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Two lower-case hexadecimal digits per byte.
std::string to_hex(const Sha256Digest& digest);

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

} // namespace velmora
