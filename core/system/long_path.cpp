#include "core/system/long_path.h"

#include <vector>

namespace velmora {
namespace {

bool is_separator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

bool is_drive_letter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// "C:\" or "C:/" at the start.
bool has_drive_root(std::wstring_view path) {
    return path.size() >= 3 && is_drive_letter(path[0]) && path[1] == L':' && is_separator(path[2]);
}

// Two separators and then a server name: "\\server\...". "\\?\" and "\\.\" are device forms.
bool has_unc_root(std::wstring_view path) {
    return path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) &&
           !is_separator(path[2]) && path[2] != L'?' && path[2] != L'.';
}

std::vector<std::wstring_view> split(std::wstring_view path) {
    std::vector<std::wstring_view> components;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= path.size(); ++at) {
        if (at == path.size() || is_separator(path[at])) {
            if (at > start)
                components.push_back(path.substr(start, at - start));
            start = at + 1;
        }
    }
    return components;
}

// Applies "." and ".." to the components below the root; `fixed` leading ones (a UNC server and
// share) are never climbed over.
std::vector<std::wstring_view> resolve(const std::vector<std::wstring_view>& components,
                                       std::size_t fixed) {
    std::vector<std::wstring_view> kept;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::wstring_view component = components[i];
        if (i >= fixed && component == L".")
            continue;
        if (i >= fixed && component == L"..") {
            if (kept.size() > fixed)
                kept.pop_back();
            continue;
        }
        kept.push_back(component);
    }
    return kept;
}

// Windows drops trailing dots and spaces from the last component of a path it cleans up itself.
std::wstring_view without_trailing_dots_and_spaces(std::wstring_view component) {
    while (!component.empty() && (component.back() == L'.' || component.back() == L' '))
        component.remove_suffix(1);
    return component;
}

std::wstring join(std::wstring prefix, std::vector<std::wstring_view> components,
                  bool trailing_separator) {
    if (!components.empty()) {
        components.back() = without_trailing_dots_and_spaces(components.back());
        if (components.back().empty())
            components.pop_back();
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            prefix += L'\\';
        prefix += components[i];
    }
    if (trailing_separator && !components.empty())
        prefix += L'\\';
    return prefix;
}

} // namespace

std::wstring windows_long_path(std::wstring_view path) {
    const bool trailing_separator = !path.empty() && is_separator(path.back());
    if (has_drive_root(path)) {
        std::wstring prefix = L"\\\\?\\";
        prefix += path[0];
        prefix += L":\\";
        return join(std::move(prefix), resolve(split(path.substr(3)), 0), trailing_separator);
    }
    if (has_unc_root(path)) {
        const auto components = split(path);
        if (components.size() < 2)
            return std::wstring(path); // a server without a share is no folder
        return join(L"\\\\?\\UNC\\", resolve(components, 2), trailing_separator);
    }
    return std::wstring(path);
}

std::wstring windows_api_path(std::wstring_view path) {
    if (path.size() <= kLongestShortPath)
        return std::wstring(path);
    return windows_long_path(path);
}

} // namespace velmora
