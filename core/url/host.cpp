#include "core/url/host.h"

#include "core/text/ascii.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velmora::url {

namespace {

// A '%' without two hexadecimal digits behind it stays as it is, and the output is not decoded
// again: "%41" becomes "A", while "%2541" becomes "%41", whose '%' is_forbidden_domain_byte then
// refuses.
std::string percent_decode(std::string_view input) {
    std::string out;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '%' && i + 2 < input.size() && ascii_hex_value(input[i + 1]) >= 0 &&
            ascii_hex_value(input[i + 2]) >= 0) {
            out += static_cast<char>(ascii_hex_value(input[i + 1]) * 16 +
                                     ascii_hex_value(input[i + 2]));
            i += 2;
        } else {
            out += input[i];
        }
    }
    return out;
}

// Applied to decoded text, so a delimiter written as "%2F" is refused just like a plain '/'.
bool is_forbidden_domain_byte(unsigned char c) {
    if (c <= 0x20 || c == 0x7F)
        return true;
    static constexpr std::string_view kForbidden = "#%/:<>?@[\\]^|";
    return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// Gives at least one part and keeps empty ones: "a..b" gives "a", "" and "b", and "a." ends in an
// empty part. The parts are views, so the text must outlive them.
std::vector<std::string_view> split_at_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        // For the last part dot is npos; the count is then at least as long as the rest, and
        // substr stops at the end.
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// One part of an IPv4 address: decimal, octal with a leading 0, or hexadecimal with 0x. Values
// far beyond 32 bits are capped; they fail later either way.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty())
        return std::nullopt;
    unsigned radix = 10;
    // The prefix sets the radix: "0x7f" is 127 and "010" is 8. A lone "0" stays decimal, and "0x"
    // with nothing behind it gives 0.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char c : part) {
        const int digit = ascii_hex_value(c);
        // One digit reader serves all three radixes, so this comparison is what refuses an 8 in an
        // octal number or an "a" in a decimal one.
        if (digit < 0 || static_cast<unsigned>(digit) >= radix)
            return std::nullopt;
        // Capping in each round keeps the product within 64 bits however long the part is. The cap
        // lies above 2^32, the largest limit in parse_ipv4, so a capped value cannot pass there.
        value = std::min<std::uint64_t>(value * radix + static_cast<unsigned>(digit),
                                        std::uint64_t{1} << 40);
    }
    return value;
}

bool ends_in_a_number(std::string_view domain) {
    auto parts = split_at_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
    auto parts = split_at_dots(domain);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const auto part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    // Each number before the last stands for exactly one byte.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255)
            return std::nullopt;
    // The last number fills the bytes the others leave: the limit is 2^32 for one number, 2^24 for
    // two and 2^8 for four. "0x7f.1" gives 127 and 1, so the address is 127 * 2^24 + 1, written as
    // 127.0.0.1.
    const std::uint64_t last_limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= last_limit)
        return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// Takes the text without its brackets. Pieces are filled from the left, and those after a "::" are
// moved to the end once their number is known.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6_pieces(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t i = 0;
    // Gives '\0' past the end, so looking ahead needs no bounds check of its own.
    const auto at = [&](std::size_t index) { return index < input.size() ? input[index] : '\0'; };
    const auto end = [&] { return i >= input.size(); };

    if (at(i) == ':') {
        if (at(i + 1) != ':')
            return std::nullopt;
        i += 2;
        // The "::" uses up one piece, which stays zero, and compress is the index of the first
        // piece after it.
        compress = ++piece;
    }
    while (!end()) {
        if (piece == 8)
            return std::nullopt;
        if (at(i) == ':') {
            // A second "::" is refused, since the lengths of the two gaps could not be told apart.
            if (compress)
                return std::nullopt;
            ++i;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && !end() && ascii_hex_value(at(i)) >= 0) {
            value = value * 16 + static_cast<unsigned>(ascii_hex_value(at(i)));
            ++i;
            ++length;
        }
        if (!end() && at(i) == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0)
                return std::nullopt;
            // The first number was already read as hexadecimal, so go back and read it as decimal.
            // The address needs two pieces, hence at most six may stand before it.
            i -= length;
            if (piece > 6)
                return std::nullopt;
            int numbers_seen = 0;
            while (!end()) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(i) == '.' && numbers_seen < 4)
                        ++i;
                    else
                        return std::nullopt;
                }
                if (end() || !is_ascii_digit(at(i)))
                    return std::nullopt;
                while (!end() && is_ascii_digit(at(i))) {
                    const auto number = static_cast<unsigned>(at(i) - '0');
                    if (!ipv4_piece)
                        ipv4_piece = number;
                    else if (*ipv4_piece == 0)
                        return std::nullopt;
                    else
                        ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255)
                        return std::nullopt;
                    ++i;
                }
                // Two numbers share a piece: 192 and 168 give 192 * 256 + 168 = 0xC0A8. The index
                // moves on after the second and the fourth.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece;
            }
            if (numbers_seen != 4)
                return std::nullopt;
            break;
        }
        if (!end() && at(i) == ':') {
            ++i;
            // A single colon at the end, as in "1:", has no piece to introduce.
            if (end())
                return std::nullopt;
        } else if (!end()) {
            return std::nullopt;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    // For "::1", piece is 2 and compress is 1, so one swap moves the 1 from index 1 to index 7 and
    // leaves zeros before it. Working from the right keeps pieces still waiting from being
    // displaced. Without a "::" there must be exactly eight pieces.
    if (compress) {
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    // The first longest run of two or more zero pieces is written as "::".
    std::optional<std::size_t> compress;
    // Starting at 1 rules out a lone zero piece, and the strict comparison below keeps the first
    // of two equal runs.
    std::size_t best = 1;
    for (std::size_t start = 0; start < 8;) {
        std::size_t length = 0;
        while (start + length < 8 && address[start + length] == 0)
            ++length;
        if (length > best) {
            best = length;
            compress = start;
        }
        start += length == 0 ? 1 : length;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0)
            continue;
        ignore_zero = false;
        if (compress == i) {
            // A piece before the run has already written its colon, so one more completes the
            // "::"; at the start both are missing. The pieces 1, six zeros and 1 give "[1::1]".
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string piece;
        std::uint16_t value = address[i];
        // Runs at least once, so a zero piece outside the run is written as "0".
        do {
            piece.insert(piece.begin(), kHex[value & 0xF]);
            value = static_cast<std::uint16_t>(value >> 4);
        } while (value != 0);
        out += piece;
        if (i != 7)
            out += ':';
    }
    return out + "]";
}

// Compares with lower case only, so the domain must be lower-cased first.
bool has_punycode_label(std::string_view domain) {
    for (const auto label : split_at_dots(domain))
        if (label.size() >= 4 && label.substr(0, 4) == "xn--")
            return true;
    return false;
}

} // namespace

std::optional<std::string> parse_host(std::string_view input) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']')
            return std::nullopt;
        const auto pieces = parse_ipv6_pieces(input.substr(1, input.size() - 2));
        if (!pieces)
            return std::nullopt;
        return serialize_ipv6(*pieces);
    }
    std::string domain = percent_decode(input);
    for (char& c : domain) {
        const auto byte = static_cast<unsigned char>(c);
        // Non-ASCII hosts need IDNA processing, which the launcher has no use for.
        if (byte >= 0x80)
            return std::nullopt;
        c = ascii_lower(c);
    }
    if (domain.empty() || has_punycode_label(domain))
        return std::nullopt;
    for (const char c : domain)
        if (is_forbidden_domain_byte(static_cast<unsigned char>(c)))
            return std::nullopt;
    if (ends_in_a_number(domain))
        return parse_ipv4(domain);
    // A trailing dot is kept, so "a.b." and "a.b" stay different hosts.
    return domain;
}

} // namespace velmora::url
