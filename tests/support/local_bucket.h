#pragma once

// The local release bucket (tools/bucket/bucket.py): a real HTTPS server behind a CONNECT proxy
// on a loopback port, with a throwaway test CA. It serves what the test puts there, takes fault
// rules per path, and logs the requests it sees. Each LocalBucket starts empty, with no
// connection open.
//
// How the test reaches it is the platform's half (local_bucket_posix.cpp, local_bucket_win.cpp):
// on Linux the test starts the bucket as its child and talks to it through a pipe; under Wine it
// cannot, so the bucket starts the test (bucket.py --run) and the test attaches to it over its
// control endpoint.

#include "core/system/environment.h"

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

// The platform's way to the bucket: one JSON command line in, one JSON answer line out.
class BucketChannel {
public:
    virtual ~BucketChannel() = default;
    virtual int port() const = 0;
    virtual std::string exchange(const std::string& command_line) = 0;
    // The variables a client needs to trust the test CA (none where trust is in a system store).
    virtual std::map<std::string, std::string> trust_variables() const = 0;
};

// Starts or attaches to the bucket; `folder` is the test's own folder, for what the bucket keeps.
std::unique_ptr<BucketChannel> open_bucket_channel(const std::filesystem::path& folder);

class LocalBucket {
public:
    explicit LocalBucket(const std::filesystem::path& folder);

    int port() const { return m_channel->port(); }
    std::string proxy() const { return "http://127.0.0.1:" + std::to_string(port()); }

    // Serves `bytes` at `path` (for example "/pc-module/latest.json").
    void put(const std::string& path, const std::string& bytes);

    // Runs the suite's release publisher (tests/service/publish_release.py) on the served folder.
    void publish(const std::vector<std::string>& arguments);

    void fault(const std::string& path, const nlohmann::json& rule);

    // Drops every fault rule and the request log; the served files stay.
    void clear();

    // Closes every tunnel the proxy holds open, as a restarted bucket would: the next request
    // through the proxy opens a connection of its own, whatever connections its client keeps.
    void close_connections();

    // The requests the bucket has seen: path, query, scheme ("https" through the tunnel, "http"
    // as a plain proxy request) and headers (names in lower case).
    nlohmann::json requests();

    // The TLS connections the bucket host has accepted, in order: host, and "resumed" when the
    // handshake resumed an earlier session. Each request names its connection ("connection",
    // from 1) in requests().
    nlohmann::json connections();

    // From now on the proxy answers CONNECT with 407 unless it carries these credentials
    // ("user:password", Basic); nullopt drops the check.
    void require_proxy_credentials(const std::optional<std::string>& credentials);

    // The environment a client needs to reach the bucket host: the proxy and the trust in the
    // test CA; `extra` adds variables or replaces these.
    EnvironmentLookup environment(std::map<std::string, std::string> extra = {}) const;

private:
    // Sends one command; a refusal (an "error" answer) throws with the bucket's reason.
    nlohmann::json command(const nlohmann::json& message);

    std::unique_ptr<BucketChannel> m_channel;
};

} // namespace velmora::testing
