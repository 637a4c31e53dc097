#pragma once

// Install progress, as downloads, unpacking and setup report it. The service forwards each
// report to the page as an install-progress event; tests record them.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

enum class InstallPhase { downloading, unpacking, installing };

std::string_view phase_name(InstallPhase phase); // "downloading", "unpacking", "installing"

struct InstallProgress {
    std::string id; // a product id, or "launcher"
    InstallPhase phase = InstallPhase::downloading;
    std::uint64_t received = 0;
    std::uint64_t total = 0;

    friend bool operator==(const InstallProgress&, const InstallProgress&) = default;
};

// Receives progress reports. May be called from any thread; must not throw. A report that
// cannot be delivered is dropped: reporting never fails the work that reports.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void report(const InstallProgress& progress) = 0;
};

// A sink that drops every report.
class NoProgress final : public ProgressSink {
public:
    void report(const InstallProgress&) override {}
};

} // namespace velmora
