#pragma once

// The highest release version whose signed manifest this launcher has accepted, per bucket
// folder: the record that turns an older signed manifest, replayed by whoever can answer for
// the bucket, into a refusal instead of a downgrade. It lives in seen_versions.json in the data
// folder, an object of folder names and versions:
//   {"launcher": "0.2.0", "pc-module": "2.1.0"}
// A damaged file is set aside and the record starts afresh: an unreadable record never blocks
// an update.

#include "core/failure.h"
#include "core/json/reader.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Bucket folder -> the highest version accepted from it.
using SeenVersions = std::map<std::string, std::string>;

// The text of a seen-versions file, or the reader's description of why it is not one.
std::expected<SeenVersions, json::ReadError> parse_seen_versions(std::string_view text);

// The exact text the record is written as.
std::string format_seen_versions(const SeenVersions& seen);

// Checks and updates of the file must not interleave, or a later save drops an earlier one's
// version. The service owns one SeenVersionsLock, and every check runs under it.
class SeenVersionsLock {
public:
    // Whether `version` of bucket folder `folder` may be accepted, by the record in `file`:
    // returns the version seen before when that one is newer (the caller refuses), else nullopt,
    // and then a version newer than every earlier one is recorded. The record is replaced as
    // state.json is (temporary file, flush, rename); a file that cannot be written, or cannot be
    // read at all, does not stop the release: it only leaves the next check with what the file
    // holds.
    std::optional<std::string> admit(const std::filesystem::path& file, std::string_view folder,
                                     std::string_view version);

private:
    std::mutex m_mutex;
};

} // namespace velmora
