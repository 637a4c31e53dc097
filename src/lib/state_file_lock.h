#pragma once

// The one lock around load-change-save sequences on state.json. Recording an install and removing
// a record on uninstall each load the file, change one entry and save the whole file; if two ran
// interleaved, the later save would drop the earlier one's change. Holding this lock from the load
// to the save keeps them apart. A lock inside the process is enough: only one launcher runs in a
// session, and nothing else writes the file.

#include "core/failure.h"
#include "core/state_store.h"

#include <filesystem>
#include <mutex>

namespace velmora {

class StateFileLock {
public:
    // Loads the state file, lets `change` edit it and saves it, all under the lock. `change`
    // returns false to leave the file as it is. Fails with the save's description.
    template <typename Change>
    Described<void> update(const std::filesystem::path& state_file, Change&& change) {
        std::lock_guard guard(m_mutex);
        State state = load_state(state_file);
        if (!change(state))
            return {};
        return save_state(state_file, state);
    }

private:
    std::mutex m_mutex;
};

} // namespace velmora
