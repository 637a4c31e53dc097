#include "core/system/detect.h"

#include "core/text/unicode_text.h"
#include "core/text/utf.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace velmora {
namespace {

struct SearchLocation {
    RegistryRoot root;
    std::string_view subkey;
};

// Per-user installs first, then machine-wide ones, then the entries of 32-bit setups.
constexpr std::array kSearchLocations = {
    SearchLocation{RegistryRoot::current_user,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    SearchLocation{RegistryRoot::local_machine,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    SearchLocation{RegistryRoot::local_machine,
                   "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
};

std::string_view trim_quotes(std::string_view text) {
    while (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    return text;
}

bool is_icon_index(std::string_view text) {
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ends_with_exe(std::string_view name) {
    return to_lower_unicode(name).ends_with(".exe");
}

bool is_existing_regular_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::optional<std::filesystem::path> program_from_display_icon(const RegistryKey& entry) {
    const auto icon = entry.read_text("DisplayIcon");
    if (!icon)
        return std::nullopt;
    const std::string path_text = display_icon_path(*icon);
    if (!ends_with_exe(path_text))
        return std::nullopt;
    auto path = path_from_utf8(path_text);
    if (!is_existing_regular_file(path))
        return std::nullopt;
    return path;
}

DetectedCopy describe_entry(const RegistryKey& entry, std::string display_name) {
    DetectedCopy copy;
    copy.display_name = std::move(display_name);
    if (const auto location = entry.read_text("InstallLocation"))
        if (auto cleaned = clean_registry_text(*location))
            copy.install_location = path_from_utf8(*cleaned);
    if (const auto version = entry.read_text("DisplayVersion"))
        copy.version = clean_registry_text(*version);
    copy.program = program_from_display_icon(entry);
    if (!copy.program && copy.install_location)
        copy.program = find_program_in_folder(*copy.install_location);
    return copy;
}

bool matches_any(std::string_view display_name, std::span<const std::string_view> match_names) {
    return std::any_of(match_names.begin(), match_names.end(), [&](std::string_view match_name) {
        return display_name_matches(display_name, match_name);
    });
}

std::optional<DetectedCopy> search_location(const RegistryKey& location,
                                            std::span<const std::string_view> match_names) {
    for (std::uint32_t index = 0;; ++index) {
        const RegistryChild child = location.child(index);
        if (child.status == RegistryChild::Status::no_more)
            return std::nullopt;
        if (child.status == RegistryChild::Status::unreadable)
            continue;
        const auto entry = location.open_child(child.name);
        if (!entry)
            continue;
        const auto display_name = entry->read_text("DisplayName");
        if (!display_name || !matches_any(*display_name, match_names))
            continue;
        return describe_entry(*entry, std::string(trim_unicode_white_space(*display_name)));
    }
}

} // namespace

bool display_name_matches(std::string_view display_name, std::string_view match_name) {
    const std::string name = to_lower_unicode(trim_unicode_white_space(display_name));
    const std::string prefix = to_lower_unicode(match_name);
    if (!name.starts_with(prefix))
        return false;
    // Both are well-formed UTF-8, so the prefix ends where a character begins.
    const std::u32string rest = utf8_to_utf32(std::string_view(name).substr(prefix.size(), 4));
    return rest.empty() || !is_unicode_alphanumeric(rest.front());
}

std::optional<std::string> clean_registry_text(std::string_view text) {
    const std::string_view cleaned =
        trim_unicode_white_space(trim_quotes(trim_unicode_white_space(text)));
    if (cleaned.empty())
        return std::nullopt;
    return std::string(cleaned);
}

std::string display_icon_path(std::string_view display_icon) {
    std::string_view text = trim_unicode_white_space(display_icon);
    if (const auto comma = text.rfind(','); comma != std::string_view::npos) {
        if (is_icon_index(trim_unicode_white_space(text.substr(comma + 1))))
            text = trim_unicode_white_space(text.substr(0, comma));
    }
    return std::string(trim_unicode_white_space(trim_quotes(text)));
}

std::optional<DetectedCopy> detect_installed(std::span<const std::string_view> match_names,
                                             const Registry& registry) {
    for (const SearchLocation& place : kSearchLocations) {
        const auto location = registry.open(place.root, place.subkey);
        if (!location)
            continue;
        if (auto copy = search_location(*location, match_names))
            return copy;
    }
    return std::nullopt;
}

std::optional<DetectedCopy> detect_installed(std::span<const std::string_view> match_names) {
    return detect_installed(match_names, system_registry());
}

std::optional<std::filesystem::path> find_program_in_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return std::nullopt;
    std::optional<std::filesystem::path> program;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error)
            break;
        const std::string name =
            to_lower_unicode(repair_utf8(path_to_utf8(entries->path().filename())));
        std::error_code type_error;
        if (!name.ends_with(".exe") || name.starts_with("unins") ||
            !entries->is_regular_file(type_error))
            continue;
        if (program)
            return std::nullopt;
        program = entries->path();
    }
    return program;
}

} // namespace velmora
