#pragma once

// The install state file (state.json): the managed installs the launcher unpacked itself.
// Nothing is kept in memory between calls: every user loads the file, changes it and saves it.

#include "core/failure.h"
#include "core/json/reader.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct InstallRecord {
    std::string version;
    std::string root;                  // full path of the version folder, UTF-8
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

// Arrays and objects in a state file may nest this deep; one level more makes it unreadable.
inline constexpr std::size_t kStateMaxDepth = 128;

// Reads the state file. Never fails: a missing, unreadable or malformed file gives an empty State,
// silently.
State load_state(const std::filesystem::path& state_file);

// Writes the whole State to state.json.tmp beside the state file, then renames it over the state
// file. Creates missing parent folders. A state file that is there but cannot be read as a State
// (so load_state gave an empty one) is first renamed to state.json.damaged, or
// state.json.damaged.N when that name is taken, so the records in it are never lost silently.
// Fails with the OS description of the failed operation; the old state file is then unchanged
// (or, after a failed rename of the new content, already set aside under its damaged name).
Described<void> save_state(const std::filesystem::path& state_file, const State& state);

// The text of a state file as a State, or the reader's description of why it is not one.
// load_state is this over the file's bytes; exposed for tests and the fuzzer.
std::expected<State, json::ReadError> parse_state(std::string_view text);

// The exact text save_state writes.
std::string format_state(const State& state);

// Load-change-save sequences on the state file must not interleave, or the later save drops the
// other's change. The service owns one StateLock per state file and every such sequence runs
// under it; single loads need no lock, because the file only ever changes by rename.
class StateLock {
public:
    // Holds the lock while the file is loaded, `change` edits the State, and the State is saved.
    // `change` returns false to leave the file as it is. Fails with the save's description.
    Described<void> change(const std::filesystem::path& state_file,
                           const std::function<bool(State&)>& change);

    // For sequences that do more between loading and saving: hold the returned lock throughout.
    [[nodiscard]] std::unique_lock<std::mutex> hold() { return std::unique_lock(m_mutex); }

private:
    std::mutex m_mutex;
};

} // namespace velmora
