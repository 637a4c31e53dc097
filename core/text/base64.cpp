/*
 * Converts between bytes and padded base64 by way of 24-bit groups: three bytes on one side, four
 * 6-bit sextets on the other. The decoder looks characters up in a reverse table computed at
 * compile time from the same alphabet the encoder indexes, so the two cannot drift apart.
 * base64_decode_into adds a length check on top of base64_decode.
 */
#include "core/text/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace velmora {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = make_decode_table();

std::uint8_t sextet_of(char c) {
    return kDecodeTable[static_cast<unsigned char>(c)];
}

} // namespace

std::string base64_encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto byte = k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u;
            group = (group << 8) | byte;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            const auto sextet = (group >> (18 - 6 * k)) & 0x3Fu;
            // `count` bytes fill count + 1 sextets and "=" takes the remaining places: the single
            // byte 0x4D gives "TQ==".
            text.push_back(k <= count ? kAlphabet[sextet] : '=');
        }
    }
    return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last_group = i + 4 == text.size();
        std::size_t padding = 0;
        // Padding is recognised in the last group only; a "=" anywhere else reaches the table,
        // which does not hold it, and is refused.
        if (last_group)
            padding = text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4 - padding; ++k) {
            const std::uint8_t sextet = sextet_of(text[i + k]);
            if (sextet == kNotInAlphabet)
                return std::nullopt;
            group = (group << 6) | sextet;
        }
        // Moves a short group up to where a full one would lie: "TQ" reads as 0x4D0 and becomes
        // 0x4D0000, whose top byte is 0x4D. "TR==" becomes 0x4D1000 and fails the check below.
        group <<= 6 * padding;
        // The bits below the last whole byte must be zero, or two texts would give one result.
        const std::uint32_t unused_bits = padding == 0 ? 0u : (padding == 1 ? 0xFFu : 0xFFFFu);
        if ((group & unused_bits) != 0)
            return std::nullopt;
        for (std::size_t k = 0; k < 3 - padding; ++k)
            bytes.push_back(static_cast<char>((group >> (16 - 8 * k)) & 0xFFu));
    }
    return bytes;
}

bool base64_decode_into(std::string_view text, std::span<std::uint8_t> out) {
    const std::optional<std::string> bytes = base64_decode(text);
    // The copy below has no bound of its own, so the sizes must match exactly.
    if (!bytes || bytes->size() != out.size())
        return false;
    std::ranges::transform(*bytes, out.begin(),
                           [](char c) { return static_cast<std::uint8_t>(c); });
    return true;
}

} // namespace velmora
