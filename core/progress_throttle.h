#pragma once

// Thins a stream of progress reports: at most one every 120 ms, but the first always, and the
// one where `received` reaches `total` always. One throttle per download or unpacking.

#include "core/progress.h"

#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

inline constexpr std::chrono::milliseconds kProgressInterval{120};

class ProgressThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    ProgressThrottle(ProgressSink& sink, std::string id, InstallPhase phase,
                     Clock clock = std::chrono::steady_clock::now);

    // Sends the report unless an earlier one went out less than 120 ms ago and
    // `received` is still below `total`.
    void report(std::uint64_t received, std::uint64_t total);

private:
    ProgressSink& m_sink;
    std::string m_id;
    InstallPhase m_phase;
    Clock m_clock;
    std::optional<std::chrono::steady_clock::time_point> m_last_sent;
};

} // namespace velmora
