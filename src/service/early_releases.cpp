#include "src/service/early_releases.h"

#include "core/records/catalog.h"
#include "src/service/checked_release.h"

#include <thread>
#include <vector>

namespace velmora {

EarlyReleases::EarlyReleases(std::chrono::milliseconds limit) : m_limit(limit) {}

void EarlyReleases::begin(const AppState& state, std::span<const std::string_view> folders) {
    AppState fetching = state;
    fetching.early_releases.reset(); // the threads must not keep this object alive
    for (std::string_view folder : folders) {
        auto fetch = std::make_shared<Fetch>(Fetch{Clock::now(), std::nullopt});
        {
            std::lock_guard lock(m_fetches->mutex);
            m_fetches->untaken.insert_or_assign(std::string(folder), fetch);
        }
        std::thread([fetches = m_fetches, fetch, fetching, folder = std::string(folder)] {
            CheckedRelease answer = fetch_checked_release(fetching, folder);
            std::lock_guard lock(fetches->mutex);
            fetch->answer = std::move(answer);
            fetches->answered.notify_all();
        }).detach();
    }
}

std::optional<CheckedRelease> EarlyReleases::take(std::string_view folder) {
    const Clock::time_point asked = Clock::now();
    std::unique_lock lock(m_fetches->mutex);
    auto found = m_fetches->untaken.find(folder);
    if (found == m_fetches->untaken.end())
        return std::nullopt;
    const std::shared_ptr<Fetch> fetch = std::move(found->second);
    m_fetches->untaken.erase(found);
    const bool in_time = asked - fetch->began <= m_limit;
    const bool failed_before_asked = fetch->answer && !*fetch->answer;
    if (!in_time || failed_before_asked)
        return std::nullopt;
    m_fetches->answered.wait(lock, [&] { return fetch->answer.has_value(); });
    return std::move(*fetch->answer);
}

bool EarlyReleases::answered(std::string_view folder) const {
    std::lock_guard lock(m_fetches->mutex);
    auto found = m_fetches->untaken.find(folder);
    return found != m_fetches->untaken.end() && found->second->answer.has_value();
}

void begin_early_releases(AppState& state, std::chrono::milliseconds limit) {
    std::vector<std::string_view> folders;
    for (const ProductEntry& product : catalog())
        folders.push_back(product.bucket_folder);
    folders.push_back(kLauncherId);
    auto early = std::make_shared<EarlyReleases>(limit);
    early->begin(state, folders);
    state.early_releases = std::move(early);
}

CheckedRelease first_checked_release(const AppState& state, std::string_view folder) {
    if (state.early_releases)
        if (auto early = state.early_releases->take(folder))
            return std::move(*early);
    return fetch_checked_release(state, folder);
}

} // namespace velmora
