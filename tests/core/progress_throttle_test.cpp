/*
 * Drives ProgressThrottle with a clock the test moves by hand and checks which reports reach the
 * sink: the first, the one at the total, and those at least 120 ms after the last one sent.
 */
#include "core/progress_throttle.h"
#include "tests/support/recording_sink.h"

#include <gtest/gtest.h>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::RecordingSink;

TEST(ProgressThrottle, SendsTheFirstAndTheLastAndAtMostOneEvery120ms) {
    RecordingSink sink;
    std::chrono::steady_clock::time_point now{};
    ProgressThrottle throttle(sink, "tavelle-engine", InstallPhase::downloading,
                              [&] { return now; });

    throttle.report(10, 100); // first: sent
    now += 119ms;
    throttle.report(20, 100); // too soon
    now += 1ms;
    throttle.report(30, 100); // 120 ms after the first: sent
    now += 5ms;
    // The gap runs from the last report sent, not the first: 125 ms have passed since 10, but only
    // 5 since 30.
    throttle.report(40, 100);  // too soon
    throttle.report(100, 100); // the last: always sent

    ASSERT_EQ(sink.reports().size(), 3u);
    EXPECT_EQ(sink.reports()[0],
              (InstallProgress{"tavelle-engine", InstallPhase::downloading, 10, 100}));
    EXPECT_EQ(sink.reports()[1].received, 30u);
    EXPECT_EQ(sink.reports()[2].received, 100u);
}

TEST(ProgressThrottle, ThreeQuickReportsEndingAtTheTotalGiveTwoEvents) {
    RecordingSink sink;
    std::chrono::steady_clock::time_point now{};
    ProgressThrottle throttle(sink, "gaming-hub", InstallPhase::unpacking, [&] { return now; });
    throttle.report(1, 3);
    // The clock stands still, so this one is dropped, while 3 of 3 goes out as the last.
    throttle.report(2, 3);
    throttle.report(3, 3);
    ASSERT_EQ(sink.reports().size(), 2u);
    EXPECT_EQ(sink.reports()[1], (InstallProgress{"gaming-hub", InstallPhase::unpacking, 3, 3}));
}

} // namespace
} // namespace velmora
