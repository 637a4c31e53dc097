/*
 * Turns SHA-256 digests into hexadecimal text and hashes bytes already in memory in one call.
 */
#include "core/hashing/sha256.h"

namespace velmora {

std::string to_hex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // The high half goes first: 0xA7 becomes "a7".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return to_hex(hash.finish());
}

} // namespace velmora
