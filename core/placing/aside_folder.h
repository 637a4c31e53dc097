#pragma once

// Moving a folder out of the way before it is replaced or removed. Deleting a folder tree in place
// stops half way at the first file another program holds open, leaving a damaged copy where an
// installed one is expected; one rename instead either moves the whole folder or touches nothing.
// The folder is renamed to an aside name beside it, ".{name}.old-{N}", which no version or
// product id can take (those begin with a letter or digit). The aside is deleted afterwards; what
// resists is cleared (or, after an interrupted replacement, put back) at the next start.

#include "core/failure.h"
#include "core/system/patient_rename.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// What an aside name stands for: the original folder's name and the aside's number. Numbers grow
// with every aside of the same name, so the highest is the most recent.
struct AsideName {
    std::string original;
    std::uint64_t number = 0;

    friend bool operator==(const AsideName&, const AsideName&) = default;
};

// ".{original}.old-{number}".
std::string format_aside_name(const AsideName& aside);

// The parts of an aside name; nothing for any other name.
std::optional<AsideName> parse_aside_name(std::string_view name);

// Renames `folder` to an aside name beside it, numbered above every aside of that name already
// there, waiting out another program's hold as `wait` allows (core/system/patient_rename.h).
// Returns the aside's path. Fails with the rename's description; the folder is then untouched
// (something inside it is open, or the folder cannot be renamed).
Described<std::filesystem::path> move_aside(const std::filesystem::path& folder,
                                            const RenameWait& wait = {});

} // namespace velmora
