/*
 * Moves downloaded pieces from the receiving thread to a worker that hashes and writes them in
 * order. One mutex guards the queue, the spare buffers, the stop flag and the error, and one
 * condition variable signals changes in both directions. The hash and the byte count are read only
 * after the worker has been joined.
 */
#include "src/net/hashing_file_sink.h"

#include "src/net/http_client.h"

namespace velmora {

HashingFileSink::HashingFileSink(FileWriter& file) : m_file(file), m_worker([this] { work(); }) {}

HashingFileSink::~HashingFileSink() {
    stop(true);
}

HashingFileSink::Accepted HashingFileSink::put(std::string_view bytes, const CancelFlag& cancel) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A write error is reported ahead of a cancel, and both are checked even when the queue
        // has room.
        if (!m_error.empty())
            return Accepted::failed;
        if (cancel.load(std::memory_order_relaxed))
            return Accepted::cancelled;
        if (m_queued.size() < kQueuedPieces)
            break;
        // Setting the cancel flag does not signal m_changed, so the wait is timed to look at it
        // again.
        m_changed.wait_for(lock, kCancelPollInterval);
    }
    std::string piece;
    if (!m_spare.empty()) {
        piece = std::move(m_spare.back());
        m_spare.pop_back();
    }
    piece.assign(bytes);
    m_queued.push_back(std::move(piece));
    m_changed.notify_all();
    return Accepted::yes;
}

std::expected<HashingFileSink::Written, std::string> HashingFileSink::finish() {
    // Joining first makes the unlocked reads below sound.
    stop(false);
    if (!m_error.empty())
        return std::unexpected(m_error);
    return Written{m_written, m_hash.finish()};
}

void HashingFileSink::abandon() {
    stop(true);
}

std::string HashingFileSink::error() const {
    const std::scoped_lock lock(m_mutex);
    return m_error;
}

void HashingFileSink::stop(bool drop_queued) {
    {
        const std::scoped_lock lock(m_mutex);
        m_no_more = true;
        if (drop_queued)
            m_queued.clear();
        m_changed.notify_all();
    }
    // A later stop, such as the destructor's after finish(), finds nothing to join.
    if (m_worker.joinable())
        m_worker.join();
}

void HashingFileSink::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return !m_queued.empty() || m_no_more; });
        // The stop flag alone does not end the loop: pieces still queued are written first.
        if (m_queued.empty())
            return;
        std::string piece = std::move(m_queued.front());
        m_queued.pop_front();
        m_changed.notify_all(); // room for the receiver
        // Hashing and writing run unlocked, so put() can refill the queue meanwhile; up to four
        // pieces wait while a fifth is in hand.
        lock.unlock();

        m_hash.update(piece);
        const Described<void> written = m_file.write(piece);

        lock.lock();
        if (!written) {
            m_error = written.error();
            m_queued.clear();
            m_changed.notify_all();
            return;
        }
        m_written += piece.size();
        // Clearing normally keeps the string's capacity, which lets put() reuse the buffer without
        // a new allocation.
        piece.clear();
        m_spare.push_back(std::move(piece));
    }
}

} // namespace velmora
