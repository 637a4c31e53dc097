// The download's sink: the worker hashes, writes and counts the pieces in the order they came,
// and a write that fails stops the download with the disk's reason.

#include "core/hashing/sha256.h"
#include "src/net/hashing_file_sink.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(HashingFileSink, WritesAndHashesEveryPieceInOrder) {
    testing::TempFolder folder;
    const auto path = folder.path() / "package.part";
    auto file = FileWriter::create(path);
    ASSERT_TRUE(file) << file.error();

    // Far more pieces than the queue holds, of changing sizes, so pieces wait and buffers are
    // reused with different lengths.
    std::string expected;
    const CancelFlag never{false};
    HashingFileSink sink(*file);
    for (int i = 0; i < 200; ++i) {
        const std::string piece(static_cast<std::size_t>(1 + (i * 7919) % 70'000),
                                static_cast<char>('a' + i % 26));
        expected += piece;
        ASSERT_EQ(sink.put(piece, never), HashingFileSink::Accepted::yes);
    }
    const auto written = sink.finish();
    ASSERT_TRUE(written) << written.error();
    ASSERT_TRUE(file->close());

    EXPECT_EQ(to_hex(written->digest), sha256_hex(expected));
    EXPECT_EQ(written->size, expected.size());
    EXPECT_EQ(testing::read_file(path), expected);
}

TEST(HashingFileSink, AFailedWriteEndsWithTheDisksReasonAndRefusesLaterPieces) {
    const std::filesystem::path full_device = "/dev/full"; // every write fails: no space
    if (!std::filesystem::exists(full_device))
        GTEST_SKIP() << "no device that is always full here";
    auto file = FileWriter::create(full_device);
    ASSERT_TRUE(file) << file.error();
    const CancelFlag never{false};
    HashingFileSink sink(*file);
    const std::string piece(100'000, 'x');
    ASSERT_EQ(sink.put(piece, never), HashingFileSink::Accepted::yes);
    // Once the worker has met the failure, nothing more is taken (waits for the state, not for
    // a time: the worker fails on the first piece).
    while (sink.put(piece, never) == HashingFileSink::Accepted::yes) {
    }
    EXPECT_EQ(sink.put(piece, never), HashingFileSink::Accepted::failed);
    const auto written = sink.finish();
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().empty());
    EXPECT_EQ(sink.error(), written.error());
}

} // namespace
} // namespace velmora
