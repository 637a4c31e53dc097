#pragma once

// Where a download's bytes go: a worker thread hashes each piece, writes it to the file and counts
// it while the receiving thread waits for the next one, so the network, the hash and the disk
// overlap, and what is checked at the end is what reached the file.
// Pieces pass through a small bounded queue (a few pieces of at most a megabyte or so), so memory
// stays flat however fast the server sends; a full queue holds the receiver back.

#include "core/hashing/sha256.h"
#include "core/system/file_ops.h"
#include "src/net/cancel_flag.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora {

class HashingFileSink {
public:
    // Pieces waiting for the worker at most; the receiver waits while this many are queued.
    static constexpr std::size_t kQueuedPieces = 4;

    enum class Accepted { yes, cancelled, failed };

    // What reached the file.
    struct Written {
        std::uint64_t size = 0;
        Sha256Digest digest{};
    };

    // Starts the worker; `file` is the worker's alone until finish() or abandon() returns.
    explicit HashingFileSink(FileWriter& file);
    HashingFileSink(const HashingFileSink&) = delete;
    HashingFileSink& operator=(const HashingFileSink&) = delete;
    // Abandons whatever is still queued.
    ~HashingFileSink();

    // Queues a copy of `bytes`. While the queue is full, waits for room, looking at `cancel`
    // several times a second: `cancelled` once it is set, `failed` once a write has failed
    // (error() says how; later pieces are refused).
    Accepted put(std::string_view bytes, const CancelFlag& cancel);

    // Waits until every queued piece is hashed and written and stops the worker. The size and
    // digest of everything written, or the error of the write that failed.
    std::expected<Written, std::string> finish();

    // Stops the worker after the piece in hand; the queued pieces are dropped.
    void abandon();

    // Why a write failed; empty while none has.
    std::string error() const;

private:
    void work();
    void stop(bool drop_queued);

    FileWriter& m_file;
    Sha256 m_hash;               // the worker's until it stops
    std::uint64_t m_written = 0; // the worker's until it stops

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_queued;
    std::vector<std::string> m_spare; // buffers the worker is done with, for the next pieces
    bool m_no_more = false;
    std::string m_error;

    std::thread m_worker; // last: started once everything above exists
};

} // namespace velmora
