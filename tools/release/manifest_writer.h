#pragma once

// The text of a latest.json with one platform entry, laid out for people to read (two spaces of
// indentation, one member per line, a final line break). Pure: no input or output, and no
// validation: callers hand the text to parse_release before anyone sees it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::release_tool {

struct ManifestDraft {
    std::string version;
    std::optional<std::string> released_at;
    bool code_signed = false;
    std::string platform_key;
    std::string url;
    std::optional<std::string> filename;
    std::uint64_t size_bytes = 0;
    std::string sha256;
    std::optional<std::string> launch;
    std::vector<std::string> launch_args; // left out when empty
};

std::string manifest_text(const ManifestDraft& draft);

// ["a", "b"] on one line, each item a JSON string.
std::string json_string_list(const std::vector<std::string>& items);

} // namespace velmora::release_tool
