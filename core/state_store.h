#pragma once

// The install state file (state.json): the managed installs the launcher unpacked itself.
// Nothing is kept in memory between calls: every user loads the file, changes it and saves it.

#include "core/failure.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct InstallRecord {
    std::string version;
    std::string root; // full path of the version folder, UTF-8
    std::optional<std::string> launch; // relative to root
    std::vector<std::string> launch_args;
    std::uint64_t installed_at = 0; // seconds since 1970-01-01 00:00 UTC

    friend bool operator==(const InstallRecord&, const InstallRecord&) = default;
};

struct State {
    // Ordered by the bytes of the id, which is the order records are written in.
    std::map<std::string, InstallRecord> installs;

    const InstallRecord* find(const std::string& id) const;
    void put(const std::string& id, InstallRecord record);
    std::optional<InstallRecord> take(const std::string& id);

    friend bool operator==(const State&, const State&) = default;
};

// Reads the state file. Never fails: a missing, unreadable or malformed file gives an empty State.
State load_state(const std::filesystem::path& state_file);

// Writes the whole State to state.json.tmp beside the state file, then renames it over the state
// file. Creates missing parent folders. Fails with the OS description of the failed operation;
// the old state file is then unchanged.
Described<void> save_state(const std::filesystem::path& state_file, const State& state);

} // namespace velmora
