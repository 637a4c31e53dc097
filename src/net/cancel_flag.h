#pragma once

// A request to stop an install. Set by whoever cancels (another command, on another thread) and
// read by the download between pieces with a plain atomic load; no lock is involved.

#include <atomic>

namespace velmora {

using CancelFlag = std::atomic<bool>;

} // namespace velmora
