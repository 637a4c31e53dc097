#include "tools/release/progress_printer.h"

namespace velmora::release_tool {

void ProgressPrinter::report(const InstallProgress& progress) {
    if (progress.total == 0)
        return;
    // Computed in floating point: received * 10 could overflow for the largest packages.
    const int tenths = static_cast<int>(10.0 * static_cast<double>(progress.received) /
                                        static_cast<double>(progress.total));
    const std::lock_guard hold(m_lock);
    if (tenths <= m_tenths_shown)
        return;
    m_tenths_shown = tenths;
    m_out << "downloaded " << tenths * 10 << "% (" << progress.received << " of " << progress.total
          << " bytes)\n";
}

} // namespace velmora::release_tool
