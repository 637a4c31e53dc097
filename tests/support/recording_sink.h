#pragma once

// A progress sink that keeps every report, for tests that check which reports were sent. A
// download reports from its own thread, so reading and writing take a lock; on_report lets a
// test act at a given report (cancel, for example).

#include "core/progress.h"

#include <functional>
#include <mutex>
#include <vector>

namespace velmora::testing {

class RecordingSink final : public ProgressSink {
public:
    std::function<void(const InstallProgress&)> on_report;

    void report(const InstallProgress& progress) override {
        {
            const std::scoped_lock lock(m_mutex);
            m_reports.push_back(progress);
        }
        if (on_report)
            on_report(progress);
    }

    std::vector<InstallProgress> reports() const {
        const std::scoped_lock lock(m_mutex);
        return m_reports;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<InstallProgress> m_reports;
};

} // namespace velmora::testing
