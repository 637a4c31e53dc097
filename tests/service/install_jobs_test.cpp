/*
 * Exercises the table of running installs, which keeps one entry per id together with that
 * install's cancel flag. Registering hands the flag to the caller, a cancel request sets it
 * through the table, and finishing frees the id. JobEntry wraps the same registration in an object
 * that gives the id back when it ends. A mutex that refuses to lock stands in for a broken one to
 * reach the failure path.
 */
#include "src/service/install_jobs.h"
#include "tests/service/install_jobs_probe.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace velmora {
namespace {

TEST(InstallJobs, AllowsOneInstallPerIdAndLetsTheIdRegisterAgainAfterFinish) {
    InstallJobs jobs;
    auto first = jobs.begin("tavelle-engine");
    ASSERT_TRUE(first);
    EXPECT_FALSE((*first)->load());

    auto second = jobs.begin("tavelle-engine");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(),
              (JobRefused{JobRefusal::already_running, "This is already being installed."}));
    EXPECT_TRUE(jobs.begin("gaming-hub")) << "other ids run at the same time";
    EXPECT_TRUE(jobs.begin("launcher"));

    EXPECT_TRUE(testing::has_install_entry(jobs, "tavelle-engine"));
    jobs.finish("tavelle-engine");
    EXPECT_FALSE(testing::has_install_entry(jobs, "tavelle-engine"));
    jobs.finish("tavelle-engine"); // finishing an id that is not registered does nothing

    auto again = jobs.begin("tavelle-engine");
    ASSERT_TRUE(again);
    // The first flag is still held here, so its address cannot have been reused and comparing the
    // pointers is meaningful.
    EXPECT_NE(again->get(), first->get()) << "a new install gets a fresh flag";
}

TEST(InstallJobs, CancelSetsOnlyTheFlagOfTheRegisteredId) {
    InstallJobs jobs;
    auto engine = jobs.begin("tavelle-engine");
    auto hub = jobs.begin("gaming-hub");
    ASSERT_TRUE(engine && hub);

    jobs.request_cancel("tavelle-engine");
    jobs.request_cancel("tavelle-zerith"); // not registered: ignored
    jobs.request_cancel("Tavelle-Engine"); // ids are compared exactly
    EXPECT_TRUE((*engine)->load());
    EXPECT_FALSE((*hub)->load());

    jobs.finish("tavelle-engine");
    EXPECT_TRUE((*engine)->load()) << "the install still holds its flag after the entry is gone";
    // Nothing is registered under the id now, so this request has no flag to set and must not be
    // remembered for the next install.
    jobs.request_cancel("tavelle-engine");
    auto fresh = jobs.begin("tavelle-engine");
    ASSERT_TRUE(fresh);
    EXPECT_FALSE((*fresh)->load()) << "a cancel before registering never reaches a new install";
}

TEST(InstallJobs, ExactlyOneOfManySimultaneousRegistrationsWins) {
    InstallJobs jobs;
    std::atomic<int> won{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    threads.reserve(16);
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            // No thread calls finish, so the winner's entry stays and the other 15 are refused
            // whatever order they run in.
            if (jobs.begin("gaming-hub"))
                ++won;
            else
                ++refused;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(won, 1);
    EXPECT_EQ(refused, 15);
}

// A lock that the system refuses to take.
struct RefusingMutex {
    // std::mutex reports a failed lock with this same exception type, so the table meets what a
    // real failure would throw.
    void lock() {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    void unlock() {}
};

TEST(InstallJobs, AnUnusableLockAsksForARestartAndChangesNothing) {
    BasicInstallJobs<RefusingMutex> jobs;
    auto begun = jobs.begin("tavelle-engine");
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error(),
              (JobRefused{JobRefusal::lock_unusable, "The launcher needs to be restarted."}));
    jobs.request_cancel("tavelle-engine"); // must neither throw nor report
    jobs.finish("tavelle-engine");
    // The wrapper passes the table's refusal on unchanged and yields no entry.
    auto entry = BasicJobEntry<RefusingMutex>::begin(jobs, "launcher");
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error(),
              (JobRefused{JobRefusal::lock_unusable, "The launcher needs to be restarted."}));
}

TEST(JobEntry, LeavesTheTableOnceWhateverWayItsHolderEnds) {
    InstallJobs jobs;
    {
        auto entry = JobEntry::begin(jobs, "tavelle-zerith");
        ASSERT_TRUE(entry);
        EXPECT_TRUE(testing::has_install_entry(jobs, "tavelle-zerith"));
        EXPECT_FALSE(JobEntry::begin(jobs, "tavelle-zerith"));
    }
    // Leaving the block destroyed the entry, which alone freed the id; finish was not called.
    EXPECT_FALSE(testing::has_install_entry(jobs, "tavelle-zerith"));

    auto entry = JobEntry::begin(jobs, "tavelle-zerith");
    ASSERT_TRUE(entry);
    // Finishing early frees the id while the object lives on, so its later destruction must do
    // nothing more.
    entry->finish();
    auto next = JobEntry::begin(jobs, "tavelle-zerith");
    ASSERT_TRUE(next);
    entry->finish(); // a second finish must not remove the next install's entry
    EXPECT_TRUE(testing::has_install_entry(jobs, "tavelle-zerith"));
}

} // namespace
} // namespace velmora
