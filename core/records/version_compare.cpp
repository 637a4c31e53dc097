/*
 * Decides whether one version text is newer than another. is_newer trims both texts and tries to
 * read each as a semantic version; when both succeed, compare ranks them by core numbers, then
 * pre-release, then build. When either fails, both are read again as lists of leading numbers and
 * those lists are compared. The split parts are views into the caller's texts, so those texts must
 * outlive them.
 */
#include "core/records/version_compare.h"

#include "core/text/ascii.h"
#include "core/text/unicode_text.h"

#include <algorithm>
#include <charconv>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace velmora {

namespace {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    // Empty means the text had no such section: split returns at least one part and
    // read_identifiers refuses an empty one, so "1.0.0-" fails instead of passing for a release.
    std::vector<std::string_view> pre_release;
    std::vector<std::string_view> build;
};

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_ascii_digit);
}

bool is_identifier_character(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::string_view normalized(std::string_view text) {
    text = trim_unicode_white_space(text);
    // Repeated letters all go, so "vv1.2" becomes "1.2". White space is not trimmed again
    // afterwards: "v 1.2" keeps its blank and ends up with no leading number.
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
        text.remove_prefix(1);
    return text;
}

// Keeps empty parts, which the callers rely on to refuse them: "1..2" gives "1", "" and "2", and
// an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<std::uint64_t> read_u64(std::string_view text) {
    std::uint64_t value = 0;
    const auto end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars reports overflow through ec but stops quietly at the first non-digit, so the end
    // pointer must be checked too.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// A core number: digits only, no leading zero, fits 64 bits.
std::optional<std::uint64_t> read_core_number(std::string_view text) {
    if (!all_digits(text) || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    return read_u64(text);
}

std::optional<std::vector<std::string_view>> read_identifiers(std::string_view text,
                                                              bool numeric_without_zero) {
    auto identifiers = split(text, '.');
    for (const auto identifier : identifiers) {
        if (identifier.empty() ||
            !std::all_of(identifier.begin(), identifier.end(), is_identifier_character))
            return std::nullopt;
        // "01" is refused in a pre-release but allowed in build metadata; "0" and "0a" pass in
        // both.
        if (numeric_without_zero && all_digits(identifier) && identifier.size() > 1 &&
            identifier.front() == '0')
            return std::nullopt;
    }
    return identifiers;
}

std::optional<SemanticVersion> read_semantic_version(std::string_view text) {
    SemanticVersion version;
    // The build is cut off first because its identifiers may contain dashes: in "1.0.0+a-b" the
    // dash search below would otherwise find a pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        auto build = read_identifiers(text.substr(plus + 1), false);
        if (!build)
            return std::nullopt;
        version.build = std::move(*build);
        text = text.substr(0, plus);
    }
    // Only the first dash separates; later ones belong to identifiers, so "1.0.0-a-b" has the
    // single identifier "a-b".
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        auto pre_release = read_identifiers(text.substr(dash + 1), true);
        if (!pre_release)
            return std::nullopt;
        version.pre_release = std::move(*pre_release);
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3)
        return std::nullopt;
    const auto major = read_core_number(core[0]);
    const auto minor = read_core_number(core[1]);
    const auto patch = read_core_number(core[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

// Two digit strings by value, whatever their length.
std::strong_ordering compare_numerically(std::string_view a, std::string_view b) {
    const auto strip = [](std::string_view digits) {
        const auto first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    const auto a_value = strip(a);
    const auto b_value = strip(b);
    // Without leading zeros the longer number is the larger, and at equal length byte order is
    // numeric order. "010" against "9" becomes "10" against "9", decided by length 2 over 1.
    // Nothing is converted, so numbers beyond 64 bits work.
    if (a_value.size() != b_value.size())
        return a_value.size() <=> b_value.size();
    return a_value.compare(b_value) <=> 0;
}

enum class LeadingZeros { ignored, more_is_greater };

std::strong_ordering compare_identifier(std::string_view a, std::string_view b,
                                        LeadingZeros leading_zeros) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        const auto by_value = compare_numerically(a, b);
        if (std::is_neq(by_value) || leading_zeros == LeadingZeros::ignored)
            return by_value;
        // Equal values here differ only in leading zeros, so the longer text has more of them:
        // build "01" ranks above "1".
        return a.size() <=> b.size();
    }
    // A numeric identifier ranks below one with letters or dashes, so "7" comes before "alpha".
    if (a_numeric != b_numeric)
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(const std::vector<std::string_view>& a,
                                         const std::vector<std::string_view>& b,
                                         LeadingZeros leading_zeros) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (const auto order = compare_identifier(a[i], b[i], leading_zeros); std::is_neq(order))
            return order;
    // With all shared positions equal, the longer list wins: "rc.1" ranks above "rc".
    return a.size() <=> b.size();
}

std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b) {
    if (const auto order =
            std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        std::is_neq(order))
        return order;
    // A release ranks above its pre-releases.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (const auto order = compare_identifiers(a.pre_release, b.pre_release, LeadingZeros::ignored);
        std::is_neq(order))
        return order;
    // Build metadata decides between otherwise equal versions; none ranks lowest.
    if (a.build.empty() != b.build.empty())
        return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
    // Pre-releases refuse leading zeros, but builds may hold them, so here they must count or
    // "+01" and "+1" would tie. Two empty lists compare equal.
    return compare_identifiers(a.build, b.build, LeadingZeros::more_is_greater);
}

// The leading numbers of a version text: "1.2.3-rc.1" reads as 1, 2.
std::vector<std::uint64_t> leading_numbers(std::string_view text) {
    std::vector<std::uint64_t> numbers;
    for (auto part : split(text, '.')) {
        // from_chars accepts no plus sign, so one is dropped here: "1.+2" reads as 1, 2.
        if (!part.empty() && part.front() == '+')
            part.remove_prefix(1);
        if (!all_digits(part))
            break;
        const auto number = read_u64(part);
        // A number too large for 64 bits ends the list just as a non-number does; the numbers
        // before it still count.
        if (!number)
            break;
        numbers.push_back(*number);
    }
    return numbers;
}

} // namespace

bool is_newer(std::string_view candidate, std::string_view current) {
    candidate = normalized(candidate);
    current = normalized(current);
    const auto candidate_semantic = read_semantic_version(candidate);
    const auto current_semantic = read_semantic_version(current);
    // Both must be semantic to be compared as such. Given "1.2.3-rc.1" and "1.2", the lists are 1,
    // 2 on both sides, so neither is newer.
    if (candidate_semantic && current_semantic)
        return std::is_gt(compare(*candidate_semantic, *current_semantic));
    const auto candidate_numbers = leading_numbers(candidate);
    if (candidate_numbers.empty())
        return false;
    // Vectors compare element by element, and a longer list beats its own prefix: "1.2.0" is newer
    // than "1.2". A current version without numbers gives an empty list, which loses to any
    // candidate that reaches this line.
    return candidate_numbers > leading_numbers(current);
}

} // namespace velmora
