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

// How reading the state file went.
enum class StateFileCondition {
    missing,    // no file: an empty State
    sound,      // read and parsed
    damaged,    // read, but not UTF-8 or not a State: an empty State; saving sets the file aside
    unreadable, // the system could not read it (locked, no permission): an empty State, and no
                // change may be saved over it, since its records are only out of reach
};

struct LoadedState {
    State state;
    StateFileCondition condition = StateFileCondition::missing;
    std::string error; // the OS description when unreadable
};

// Reads the state file and says how that went. Never fails.
LoadedState read_state_file(const std::filesystem::path& state_file);

// Reads the state file. Never fails: a missing, unreadable or malformed file gives an empty State,
// silently. Callers in the service load through their StateLock.
State load_state(const std::filesystem::path& state_file);

// Writes the whole State to state.json.tmp beside the state file, flushes it to the disk, then
// renames it over the state file (and, on Linux, flushes the folder), so a power cut leaves the
// old file or the new one, never an empty one. Creates missing parent folders. A state file that
// is there but cannot be read as a State is first renamed to state.json.damaged, or
// state.json.damaged.N when that name is taken, so the records in it are never lost silently; one
// that the system cannot read at all is never replaced: saving fails with the OS description.
// Fails with the OS description of the failed operation; the old state file is then unchanged
// (or, after a failed rename of the new content, already set aside under its damaged name).
Described<void> save_state(const std::filesystem::path& state_file, const State& state);

// The text of a state file as a State, or the reader's description of why it is not one.
// load_state is this over the file's bytes; exposed for tests and the fuzzer.
std::expected<State, json::ReadError> parse_state(std::string_view text);

// The exact text save_state writes.
std::string format_state(const State& state);

// Load-change-save sequences on the state file must not interleave, or the later save drops the
// other's change; and on Windows a load that runs while a save renames the file can make that
// rename fail. The service owns one StateLock per state file, and every load and every change
// runs under it.
class StateLock {
public:
    // load_state under the lock.
    State load(const std::filesystem::path& state_file);

    // read_state_file under the lock.
    LoadedState read(const std::filesystem::path& state_file);

    // Holds the lock while the file is loaded, `change` edits the State, and the State is saved.
    // `change` returns false to leave the file as it is. Fails with the OS description when the
    // file could not be read (then `change` is not called and the file stays as it was), or with
    // the save's description.
    Described<void> change(const std::filesystem::path& state_file,
                           const std::function<bool(State&)>& change);

private:
    [[nodiscard]] std::unique_lock<std::mutex> hold() { return std::unique_lock(m_mutex); }

    std::mutex m_mutex;
};

} // namespace velmora
