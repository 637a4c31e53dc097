#pragma once

// The publisher script a suite's bucket runs for LocalBucket::publish, empty for none. Each suite
// defines it in a one-line source the build writes (velmora_bucket_publisher in
// tests/CMakeLists.txt), so the bucket's client is compiled once per tree, not once per suite.

namespace velmora::testing {

extern const char* const kBucketPublisher;

} // namespace velmora::testing
