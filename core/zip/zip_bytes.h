/*
 * Assembles integers from single bytes, lowest first, so the result depends neither on the
 * machine's byte order nor on alignment. The constants hold record signatures and the records'
 * sizes without their variable-length parts. No function here checks bounds: the caller must have
 * 2, 4 or 8 readable bytes at the pointer.
 */
#pragma once

// Little-endian fields of ZIP records.

#include <cstdint>
#include <cstring>

namespace velmora::zip_bytes {

inline std::uint16_t u16(const char* at) {
    // Plain char may be signed, and a byte of 0xFF would then widen to -1 and overwrite the high
    // bits.
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

inline std::uint32_t u32(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

inline std::uint64_t u64(const char* at) {
    return static_cast<std::uint64_t>(u32(at)) | (static_cast<std::uint64_t>(u32(at + 4)) << 32);
}

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;

inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kZip64EndSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;
// The end record plus the longest comment it can carry.
inline constexpr std::size_t kEndSearchSpan = kEndSize + 65535;

} // namespace velmora::zip_bytes
