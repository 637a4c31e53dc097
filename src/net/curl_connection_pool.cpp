/*
 * Lends libcurl multi handles to requests and takes them back through the Lease destructor, so
 * open connections outlast a single request. Each lease also holds the pool itself, which keeps
 * the share alive until the last lease ends. Idle handles sit behind one mutex, while libcurl
 * locks the shared caches through the callbacks registered in create().
 */
#include "src/net/curl_connection_pool.h"

#include <utility>

namespace velmora {
namespace {

// Idle multi handles kept beyond this many are closed: more requests than this rarely run at
// once (the catalogue's products and the launcher's own check).
constexpr std::size_t kMaxIdle = 8;

} // namespace

// Nulls the source's handle, so that just one of the two leases gives it back.
CurlConnectionPool::Lease::Lease(Lease&& other) noexcept
    : m_pool(std::move(other.m_pool)), m_multi(std::exchange(other.m_multi, nullptr)) {}

// Swapping leaves this lease's former handle in `other`, whose destructor returns it to its pool.
CurlConnectionPool::Lease& CurlConnectionPool::Lease::operator=(Lease&& other) noexcept {
    std::swap(m_pool, other.m_pool);
    std::swap(m_multi, other.m_multi);
    return *this;
}

CurlConnectionPool::Lease::~Lease() {
    if (m_pool && m_multi)
        m_pool->give_back(m_multi);
}

std::shared_ptr<CurlConnectionPool> CurlConnectionPool::create() {
    // The constructor is private, which rules out make_shared. From here on the destructor cleans
    // up on every early return.
    std::shared_ptr<CurlConnectionPool> pool(new CurlConnectionPool());
    pool->m_share = curl_share_init();
    if (!pool->m_share)
        return nullptr;
    CURLSH* share = pool->m_share;
    const bool ok =
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlConnectionPool::lock) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlConnectionPool::unlock) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_USERDATA, pool.get()) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
    if (!ok)
        return nullptr;
    return pool;
}

// No lease can exist by now, so the list needs no lock. The multi handles go before the share, as
// their connections may still use it.
CurlConnectionPool::~CurlConnectionPool() {
    for (CURLM* multi : m_idle)
        curl_multi_cleanup(multi);
    if (m_share)
        curl_share_cleanup(m_share);
}

CurlConnectionPool::Lease CurlConnectionPool::borrow() {
    CURLM* multi = nullptr;
    {
        const std::scoped_lock lock(m_idle_mutex);
        if (!m_idle.empty()) {
            multi = m_idle.back();
            m_idle.pop_back();
        }
    }
    // Creating a handle happens outside the lock, so other requests can borrow or return theirs
    // meanwhile.
    if (!multi)
        multi = curl_multi_init();
    if (!multi)
        return {};
    return {shared_from_this(), multi};
}

void CurlConnectionPool::give_back(CURLM* multi) {
    {
        const std::scoped_lock lock(m_idle_mutex);
        if (m_idle.size() < kMaxIdle) {
            m_idle.push_back(multi);
            return;
        }
    }
    // Reached when eight handles are already idle: the ninth is closed, with the mutex released
    // first.
    curl_multi_cleanup(multi);
}

// Separate mutexes let one thread use the DNS cache while another uses the TLS sessions. Lock and
// unlock must both choose through here to get the same mutex.
std::mutex& CurlConnectionPool::mutex_for(curl_lock_data data) {
    switch (data) {
    case CURL_LOCK_DATA_SSL_SESSION:
        return m_tls_sessions;
    case CURL_LOCK_DATA_DNS:
        return m_dns;
    default:
        return m_share_mutex;
    }
}

// Shared and exclusive access take the same mutex: each use of a cache is short.
void CurlConnectionPool::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CurlConnectionPool*>(self)->mutex_for(data).lock();
}

void CurlConnectionPool::unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CurlConnectionPool*>(self)->mutex_for(data).unlock();
}

} // namespace velmora
