#pragma once

// Whether the table of running installs holds an entry for an id, asked the way an install asks:
// registering the id is refused as already running exactly when it does. A free id is registered
// and left again at once, so a test asks only while nothing else may be registering that id.

#include "src/service/install_jobs.h"

#include <string_view>

namespace velmora::testing {

template <typename Mutex>
bool has_install_entry(BasicInstallJobs<Mutex>& jobs, std::string_view id) {
    const auto entry = BasicJobEntry<Mutex>::begin(jobs, id);
    return !entry && entry.error().kind == JobRefusal::already_running;
}

} // namespace velmora::testing
