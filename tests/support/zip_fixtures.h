#pragma once

// The archives made by tests/support/make_zip_fixtures.py at build time, and small helpers to
// read a folder tree back for comparison.

#include "core/system/file_ops.h"
#include "core/text/utf.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace velmora::testing {

inline std::filesystem::path zip_fixture(std::string_view name) {
    return path_from_utf8(VELMORA_ZIP_FIXTURES) / path_from_utf8(name);
}

// Every file below `folder` by its relative UTF-8 path with "/" separators, with its content;
// folders appear with a trailing "/" and no content.
inline std::map<std::string, std::string> read_tree(const std::filesystem::path& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string name = path_to_utf8(entry.path().lexically_relative(folder));
        for (char& c : name)
            if (c == '\\')
                c = '/';
        if (entry.is_directory())
            tree[name + "/"] = "";
        else
            tree[name] = read_whole_file(entry.path()).value_or("<unreadable>");
    }
    return tree;
}

} // namespace velmora::testing
