#pragma once

// What the suites of the release client share: a bucket of the test's own, the platform's
// client reaching it, and packages published there.

#include "core/hashing/sha256.h"
#include "src/net/package_download.h"
#include "src/net/release_client.h"
#include "tests/support/local_bucket.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace velmora::testing {

class BucketClientTest : public ::testing::Test {
protected:
    TempFolder folder;
    LocalBucket bucket{folder.path()};
    std::unique_ptr<HttpClient> client =
        make_http_client({launcher_user_agent(), bucket.environment()});
};

// Serves `bytes` at `path` (for example "/pc-module/Hub.zip") and returns the release 2.0.0
// that names them, as a manifest would.
inline Release publish_package(LocalBucket& bucket, const std::string& path,
                               const std::string& bytes) {
    bucket.put(path, bytes);
    Release release;
    release.version = "2.0.0";
    release.download_url = "https://releases.velmora.example" + path;
    release.file_name = path.substr(path.rfind('/') + 1);
    release.size_bytes = bytes.size();
    release.sha256 = sha256_hex(bytes);
    return release;
}

} // namespace velmora::testing
