#pragma once

// Keeps the connections and TLS sessions of one libcurl client between its requests.
//
// A request borrows a multi handle from the pool for its whole life and gives it back when it
// ends; the multi handle's connection cache keeps the connection open, so the next request to
// the same route (host, port, proxy, TLS settings) goes out on it without a new connect, proxy
// tunnel or handshake. Requests that run at the same time borrow different multi handles and
// open connections of their own, but resume the TLS session an earlier one negotiated (the
// sessions and the DNS cache live in one share that every request uses).
//
// Thread safety: libcurl supports sharing TLS sessions and DNS between threads through a share
// with lock callbacks (one mutex per kind of data, below), but not a shared connection cache.
// Connections therefore stay inside multi handles, and a multi handle belongs to one request,
// on one thread, at a time: the pool's own mutex only guards the list of idle handles. The pool
// lives as long as its last request (each holds it), since libcurl refuses to clean up a share
// that handles still use.

#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora {

class CurlConnectionPool : public std::enable_shared_from_this<CurlConnectionPool> {
public:
    // A multi handle on loan: returned to the pool when the lease ends.
    class Lease {
    public:
        Lease() = default;
        Lease(std::shared_ptr<CurlConnectionPool> pool, CURLM* multi)
            : m_pool(std::move(pool)), m_multi(multi) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();

        CURLM* multi() const { return m_multi; }

    private:
        std::shared_ptr<CurlConnectionPool> m_pool;
        CURLM* m_multi = nullptr;
    };

    // The pool, or nullptr when libcurl cannot set up its share.
    static std::shared_ptr<CurlConnectionPool> create();

    CurlConnectionPool(const CurlConnectionPool&) = delete;
    CurlConnectionPool& operator=(const CurlConnectionPool&) = delete;
    ~CurlConnectionPool();

    // An idle multi handle (the one used last, whose connections are the most likely to be
    // alive), or a new one; an empty lease when libcurl cannot make one.
    Lease borrow();

    // What every easy handle of the client sets with CURLOPT_SHARE.
    CURLSH* share() const { return m_share; }

private:
    CurlConnectionPool() = default;

    void give_back(CURLM* multi);

    static void lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
    static void unlock(CURL* handle, curl_lock_data data, void* self);
    std::mutex& mutex_for(curl_lock_data data);

    CURLSH* m_share = nullptr;
    std::mutex m_share_mutex; // the share's own bookkeeping
    std::mutex m_tls_sessions;
    std::mutex m_dns;

    std::mutex m_idle_mutex;
    std::vector<CURLM*> m_idle;
};

} // namespace velmora
