#pragma once

// The release checks the page asks for first, begun before it asks. Opening the launcher, the
// page loads, asks for the overview and only then refreshes each product and checks for a newer
// launcher; the network would sit idle while the web process starts. So the start-up begins
// those fetches at once, and the first refresh of each product and the first launcher check take
// the answer of the fetch begun for them, when it began at most a few seconds earlier. Nothing
// else is kept: every later call, and a first call that comes too late, fetches afresh.

#include "core/failure.h"
#include "core/records/manifest.h"
#include "src/service/app_state.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// What fetch_checked_release answers: the release, nothing published, or the sentence.
using CheckedRelease = Described<std::optional<Release>>;

// How old a fetch's start may be when its answer is taken: the page's first calls come about two
// seconds after launch; a start slower than this gets what the network says at call time.
inline constexpr std::chrono::seconds kEarlyAnswerLimit{5};

class EarlyReleases {
public:
    explicit EarlyReleases(std::chrono::milliseconds limit = kEarlyAnswerLimit);

    // Begins fetch_checked_release of each folder, each on a detached thread of its own that
    // keeps what it uses alive. `state` is copied without its early releases.
    void begin(const AppState& state, std::span<const std::string_view> folders);

    // The answer of the fetch begun for `folder`, once only, when it began at most the limit
    // ago; waits for a fetch still running. A failure that was known before this call is not
    // taken: the network may have mended since, so the caller fetches again. nullopt: fetch now.
    std::optional<CheckedRelease> take(std::string_view folder);

    // Whether the untaken fetch of `folder` has its answer (what a look at the start-up shows).
    bool answered(std::string_view folder) const;

private:
    using Clock = std::chrono::steady_clock;
    struct Fetch {
        Clock::time_point began;
        std::optional<CheckedRelease> answer;
    };
    // Shared with the fetching threads, which may outlive this object.
    struct Fetches {
        std::mutex mutex;
        std::condition_variable answered;
        // The fetches nobody has asked for yet: the first call leaves with its fetch.
        std::map<std::string, std::shared_ptr<Fetch>, std::less<>> untaken;
    };

    std::chrono::milliseconds m_limit;
    std::shared_ptr<Fetches> m_fetches = std::make_shared<Fetches>();
};

// Begins the early fetches of every catalogue product's folder and of the launcher's, and
// attaches them to `state`; their answers are taken up to `limit` after they began.
void begin_early_releases(AppState& state, std::chrono::milliseconds limit = kEarlyAnswerLimit);

// The early answer for `folder` when there is one to take, else fetch_checked_release.
CheckedRelease first_checked_release(const AppState& state, std::string_view folder);

} // namespace velmora
