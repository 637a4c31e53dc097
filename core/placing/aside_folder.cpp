/*
 * Gives a folder an aside name and renames it there, taking the numbers already used from the
 * parent folder's own listing, since no counter is kept anywhere. Parsing must accept whatever
 * formatting produces, or existing asides would go uncounted and their numbers would be handed out
 * again.
 */
#include "core/placing/aside_folder.h"

#include "core/system/file_ops.h"
#include "core/text/utf.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace velmora {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = ".old-";

// The highest number among the asides of `original` in `folder`; 0 when there are none or the
// folder cannot be listed (a taken name then makes the rename fail, which is reported).
std::uint64_t highest_aside_number(const fs::path& folder, std::string_view original) {
    std::uint64_t highest = 0;
    for (const FolderEntry& entry : list_folder(folder).value_or(std::vector<FolderEntry>{})) {
        const auto aside = parse_aside_name(path_to_utf8(entry.name));
        if (aside && aside->original == original)
            highest = std::max(highest, aside->number);
    }
    return highest;
}

} // namespace

std::string format_aside_name(const AsideName& aside) {
    return "." + aside.original + std::string(kMarker) + std::to_string(aside.number);
}

std::optional<AsideName> parse_aside_name(std::string_view name) {
    if (!name.starts_with('.'))
        return std::nullopt;
    // The last marker counts, so a name that holds one itself survives: ".a.old-1.old-2" gives
    // "a.old-1" and 2. A marker before position 2 would leave no name between it and the leading
    // dot.
    const std::size_t marker = name.rfind(kMarker);
    if (marker == std::string_view::npos || marker < 2)
        return std::nullopt;
    const std::string_view digits = name.substr(marker + kMarker.size());
    AsideName aside{std::string(name.substr(1, marker - 1)), 0};
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), aside.number);
    // The whole tail must be digits: "12x" stops the conversion early, and a number beyond 64 bits
    // sets the error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return aside;
}

Described<fs::path> move_aside(const fs::path& folder, const RenameWait& wait) {
    const std::string original = path_to_utf8(folder.filename());
    const fs::path parent = folder.parent_path();
    // Gaps are not refilled: with asides 1 and 4 present, the next is 5.
    const AsideName aside{original, highest_aside_number(parent, original) + 1};
    const fs::path target = parent / path_from_utf8(format_aside_name(aside));
    if (auto moved = rename_folder_patiently(folder, target, wait); !moved)
        return fail(std::move(moved.error()));
    return target;
}

} // namespace velmora
