#pragma once

// Progress reports of downloads, unpacking and setups, delivered to the page as install-progress
// events.

#include "core/progress.h"
#include "src/host/app_handle.h"
#include "src/service/contract.h"

namespace velmora {

class EventProgress final : public ProgressSink {
public:
    explicit EventProgress(AppHandle& app) : m_app(app) {}

    // A report that cannot be delivered is dropped: it never fails the work that reports.
    void report(const InstallProgress& progress) override {
        try {
            m_app.emit(kInstallProgressEvent, json_text(to_json(progress)));
        } catch (const std::exception&) {
        }
    }

private:
    AppHandle& m_app;
};

} // namespace velmora
