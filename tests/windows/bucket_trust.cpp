// Attaches to the local bucket that started the suite (tools/bucket/bucket.py --run) the way
// every bucket suite does: its test CA becomes trusted in the Wine prefix and the bucket starts
// empty. For suites that start the launcher itself against the bucket.

#include "tests/support/local_bucket.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main() {
    try {
        velmora::testing::LocalBucket bucket(std::filesystem::temp_directory_path());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bucket_trust: %s\n", error.what());
        return 1;
    }
}
