/*
 * Replays timed stories of engine failures through ProcessFailurePolicy and checks its response to
 * each report. expect_responses gives every story a policy of its own, so what the policy
 * remembers carries over from report to report but not from story to story. Times are offsets from
 * a fixed start, so stories that span days run without waiting. The first test is about exits,
 * counted together in a sliding window; the second is about hangs, timed from their first report.
 */
#include "src/host/process_failure_policy.h"

#include <gtest/gtest.h>
#include <vector>

namespace velmora {
namespace {

using std::chrono::seconds;
using Failure = EngineFailure;
using Response = FailureResponse;

// One step of a story. at_seconds counts from the start of the story, not from the report before,
// and the stories list their steps in rising time.
struct Report {
    int at_seconds;
    Failure failure;
    Response expected;
};

// Feeds the reports in order to a fresh policy with the default limits (three exits within
// 60 s give up; a hang is asked about after 30 s, reports more than 15 s apart are new hangs).
void expect_responses(const char* story, const std::vector<Report>& reports) {
    ProcessFailurePolicy policy;
    // The clock's zero point, not the current time, so every run feeds the policy the same times.
    const ProcessFailurePolicy::Clock::time_point start{};
    for (const auto& report : reports) {
        EXPECT_EQ(policy.on_failure(report.failure, start + seconds(report.at_seconds)),
                  report.expected)
            << story << ", at " << report.at_seconds << " s";
    }
}

TEST(ProcessFailurePolicy, ReloadsAfterAnExitAndGivesUpOnlyWhenExitsRepeatQuickly) {
    expect_responses("one renderer exit", {{0, Failure::renderer_exited, Response::reload}});
    expect_responses("exits days apart", {{0, Failure::renderer_exited, Response::reload},
                                          {86'400, Failure::renderer_exited, Response::reload},
                                          {172'800, Failure::renderer_exited, Response::reload},
                                          {259'200, Failure::renderer_exited, Response::reload}});
    // At 59 s the window holds the exits at 0, 20 and 59, which makes three.
    expect_responses("three exits within a minute",
                     {{0, Failure::renderer_exited, Response::reload},
                      {20, Failure::renderer_exited, Response::reload},
                      {59, Failure::renderer_exited, Response::give_up}});
    // At 60 s the first exit is exactly 60 s old and no longer counts, which leaves 30 and 60. At
    // 89 s the exits at 30, 60 and 89 lie within 59 s, so the limit is reached.
    expect_responses("the oldest exit leaves the window",
                     {{0, Failure::renderer_exited, Response::reload},
                      {30, Failure::renderer_exited, Response::reload},
                      {60, Failure::renderer_exited, Response::reload},
                      {89, Failure::renderer_exited, Response::give_up}});
    // The kind of exit decides between reload and recreate_view, but both kinds add to one count,
    // so the third gives up.
    expect_responses("browser exits count with renderer exits",
                     {{0, Failure::browser_exited, Response::recreate_view},
                      {5, Failure::renderer_exited, Response::reload},
                      {10, Failure::browser_exited, Response::give_up}});
    // Had the helpers counted, the third one at 2 s would have given up already, and so would the
    // renderer exit at 3 s.
    expect_responses("helpers restart by themselves",
                     {{0, Failure::helper_exited, Response::ignore},
                      {1, Failure::helper_exited, Response::ignore},
                      {2, Failure::helper_exited, Response::ignore},
                      {3, Failure::renderer_exited, Response::reload}});
}

TEST(ProcessFailurePolicy, WaitsForABusyRendererAndOnlyAsksAfterALongHang) {
    std::vector<Report> long_hang;
    for (int at = 0; at < 30; at += 5)
        long_hang.push_back({at, Failure::renderer_unresponsive, Response::ignore});
    // The first report came at 0 s, so the hang has now lasted the full 30 s.
    long_hang.push_back({30, Failure::renderer_unresponsive, Response::ask_user});
    // The user chose to wait: not asked again at every report, only after another 30 s.
    for (int at = 35; at < 60; at += 5)
        long_hang.push_back({at, Failure::renderer_unresponsive, Response::ignore});
    // The wait is measured from the last question: 60 - 30 = 30 s.
    long_hang.push_back({60, Failure::renderer_unresponsive, Response::ask_user});
    expect_responses("a long hang", long_hang);

    // Reports stopped (the renderer answered again); a later hang starts its own count, and
    // hangs never end the launcher however many there are.
    std::vector<Report> short_hangs;
    // Each hang reports at 0, 5, 10, 15 and 20 s after its start, and the next one begins 80 s
    // after the last report, well over the 15 s gap. If the count were not started afresh, the
    // report at 100 s would ask the user.
    for (int hang = 0; hang < 10; ++hang) {
        const int start = hang * 100;
        for (int at = start; at < start + 25; at += 5)
            short_hangs.push_back({at, Failure::renderer_unresponsive, Response::ignore});
    }
    expect_responses("many short hangs", short_hangs);

    // The reports at 20 and 30 s are only 10 s apart, so the gap alone would not separate them and
    // the question would come at 30 s. The exit at 26 s ends the first hang; the new one is timed
    // from 30 s and asks at 60 s.
    expect_responses("a hang ended by an exit",
                     {{0, Failure::renderer_unresponsive, Response::ignore},
                      {10, Failure::renderer_unresponsive, Response::ignore},
                      {20, Failure::renderer_unresponsive, Response::ignore},
                      {26, Failure::renderer_exited, Response::reload},
                      {30, Failure::renderer_unresponsive, Response::ignore},
                      {40, Failure::renderer_unresponsive, Response::ignore},
                      {50, Failure::renderer_unresponsive, Response::ignore},
                      {60, Failure::renderer_unresponsive, Response::ask_user}});
}

} // namespace
} // namespace velmora
