#pragma once

// The table of running installs: one entry per id (a catalogue product id, or "launcher" for the
// launcher's own update), each with the cancellation request of that install. Installs register
// here before they touch the network and leave before they answer, so two installs of one id can
// never run at once, and uninstall can see that an install is under way.

#include "core/failure.h"
#include "src/net/cancel_flag.h"
#include "src/service/product_sentences.h"

#include <atomic>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace velmora {

// Shared between the table entry and the running install; it lives as long as either holds it.
// Storing true asks the download to stop; nothing else is ordered by it.
using SharedCancelFlag = std::shared_ptr<CancelFlag>;

// Why an id could not register; the text is the sentence the user reads.
enum class JobRefusal {
    already_running, // an install (or uninstall) of the id is under way
    // The table's lock could not be taken. With std::mutex this happens only when locking itself
    // fails (the system refuses, or memory runs out while registering): the table's critical
    // sections are single map operations with the strong exception guarantee and guards release
    // the lock on every path, so a failing holder can never leave the table half-changed or the
    // lock held.
    lock_unusable,
};
using JobRefused = Failure<JobRefusal>;

// `Mutex` is std::mutex in the launcher; tests substitute one whose lock fails, to check the
// answers for an unusable lock.
template <typename Mutex>
class BasicInstallJobs {
public:
    // Registers `id` with a fresh flag (false). Fails with already_running when the id is
    // registered, and with lock_unusable when the lock cannot be taken.
    std::expected<SharedCancelFlag, JobRefused> begin(std::string_view id) {
        try {
            auto flag = std::make_shared<CancelFlag>(false);
            std::string key(id);
            std::lock_guard guard(m_mutex);
            if (!m_jobs.try_emplace(std::move(key), flag).second)
                return fail(JobRefusal::already_running,
                            std::string(sentences::kAlreadyBeingInstalled));
            return flag;
        } catch (const std::exception&) {
            return fail(JobRefusal::lock_unusable, std::string(sentences::kLauncherNeedsRestart));
        }
    }

    // Removes the entry of `id` if there is one. When the lock cannot be taken nothing is removed
    // and nothing is reported: the caller is already answering with its own outcome.
    void finish(std::string_view id) noexcept {
        try {
            std::lock_guard guard(m_mutex);
            if (auto found = m_jobs.find(id); found != m_jobs.end())
                m_jobs.erase(found);
        } catch (const std::exception&) {
        }
    }

    // Sets the flag of `id` when it is registered; otherwise, or when the lock cannot be taken,
    // nothing happens.
    void request_cancel(std::string_view id) noexcept {
        try {
            std::lock_guard guard(m_mutex);
            if (auto found = m_jobs.find(id); found != m_jobs.end())
                found->second->store(true);
        } catch (const std::exception&) {
        }
    }

private:
    Mutex m_mutex;
    std::map<std::string, SharedCancelFlag, std::less<>> m_jobs;
};

using InstallJobs = BasicInstallJobs<std::mutex>;

// One registration, removed when the holder calls finish() or goes out of scope, so every path
// out of an install (early returns included) leaves the table.
template <typename Mutex>
class BasicJobEntry {
public:
    static std::expected<BasicJobEntry, JobRefused> begin(BasicInstallJobs<Mutex>& jobs,
                                                          std::string_view id) {
        auto flag = jobs.begin(id);
        if (!flag)
            return std::unexpected(std::move(flag.error()));
        return BasicJobEntry(jobs, std::string(id), std::move(*flag));
    }

    BasicJobEntry(BasicJobEntry&& other) noexcept
        : m_jobs(std::exchange(other.m_jobs, nullptr)), m_id(std::move(other.m_id)),
          m_flag(std::move(other.m_flag)) {}
    BasicJobEntry& operator=(BasicJobEntry&&) = delete;
    ~BasicJobEntry() { finish(); }

    const SharedCancelFlag& cancel_flag() const { return m_flag; }

    // Leaves the table; later calls do nothing.
    void finish() noexcept {
        if (auto* jobs = std::exchange(m_jobs, nullptr))
            jobs->finish(m_id);
    }

private:
    BasicJobEntry(BasicInstallJobs<Mutex>& jobs, std::string id, SharedCancelFlag flag)
        : m_jobs(&jobs), m_id(std::move(id)), m_flag(std::move(flag)) {}

    BasicInstallJobs<Mutex>* m_jobs;
    std::string m_id;
    SharedCancelFlag m_flag;
};

using JobEntry = BasicJobEntry<std::mutex>;

} // namespace velmora
