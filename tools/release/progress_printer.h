#pragma once

// Download progress for a person at a terminal: one line each time another tenth of the package
// has arrived, so a long download shows it is alive without flooding a log.

#include "core/progress.h"

#include <mutex>
#include <ostream>

namespace velmora::release_tool {

class ProgressPrinter final : public ProgressSink {
public:
    explicit ProgressPrinter(std::ostream& out) : m_out(out) {}

    void report(const InstallProgress& progress) override;

private:
    std::ostream& m_out;
    std::mutex m_lock;
    int m_tenths_shown = 0;
};

} // namespace velmora::release_tool
