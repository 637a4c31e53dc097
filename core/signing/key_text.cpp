/*
 * Turns P-256 keys into their written forms and back: single public keys, separated lists of them,
 * and the three-line private key file. The readers work through a view, cutting each entry or line
 * off its front, and stop at the first fault with a description. Their messages name a position or
 * an expected form but never quote the input, which may hold a private number.
 */
#include "core/signing/key_text.h"

#include "core/text/base64.h"

#include <string_view>

namespace velmora {
namespace {

constexpr std::uint8_t kUncompressedPoint = 0x04;

std::string_view bytes_of(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool read_public_key(std::string_view text, EcPublicKey& key) {
    // The first byte is looked at only after decoding succeeds. On false, `key` may already have
    // been written to, so callers must not use it.
    return base64_decode_into(text, key) && key[0] == kUncompressedPoint;
}

// Splits off the text up to the next line feed (dropping a carriage return before it).
std::string_view next_line(std::string_view& text) {
    // Without a line feed the rest of the text is the line and nothing remains. An exhausted text
    // gives an empty line, so a missing line fails the caller's check on its content.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// The value of a "name value" line, or nullopt when the line has another name.
std::optional<std::string_view> field_value(std::string_view line, std::string_view name) {
    // The length check guards the index after it. The name must be followed by one space:
    // "private" alone has no value, while "private " has an empty one.
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ' ')
        return std::nullopt;
    return line.substr(name.size() + 1);
}

} // namespace

std::string public_key_text(const EcPublicKey& key) {
    return base64_encode(bytes_of(key));
}

Described<std::vector<EcPublicKey>> parse_public_keys(std::string_view list) {
    std::vector<EcPublicKey> keys;
    std::size_t position = 0;
    while (!list.empty()) {
        const std::size_t end = list.find_first_of(",;");
        const std::string_view entry = trim_blanks(list.substr(0, end));
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        // Skipped before counting, so positions number only real entries: in ",A;;B" the key B is
        // number 2.
        if (entry.empty())
            continue;
        ++position;
        EcPublicKey key{};
        if (!read_public_key(entry, key))
            return fail("public key " + std::to_string(position) +
                        " is not the base64 of a 65-byte uncompressed P-256 point");
        keys.push_back(key);
    }
    return keys;
}

std::string private_key_file_text(const EcKeyPair& key) {
    std::string text(kPrivateKeyFileHeader);
    text += "\nprivate " + base64_encode(bytes_of(key.private_number));
    text += "\npublic " + base64_encode(bytes_of(key.public_key)) + "\n";
    return text;
}

Described<EcKeyPair> parse_private_key_file(std::string_view text) {
    // Each next_line call consumes a line, so the three reads must stay in file order.
    if (next_line(text) != kPrivateKeyFileHeader)
        return fail("the file does not start with \"" + std::string(kPrivateKeyFileHeader) + "\"");
    EcKeyPair key{};
    const std::optional<std::string_view> private_number = field_value(next_line(text), "private");
    if (!private_number || !base64_decode_into(*private_number, key.private_number))
        return fail("its second line is not \"private\" and the base64 of a 32-byte number");
    const std::optional<std::string_view> public_key = field_value(next_line(text), "public");
    if (!public_key || !read_public_key(*public_key, key.public_key))
        return fail("its third line is not \"public\" and the base64 of a 65-byte uncompressed "
                    "P-256 point");
    // The third line's own line feed is already consumed, so even one extra blank line is refused.
    if (!text.empty())
        return fail("it has text after its third line");
    return key;
}

} // namespace velmora
