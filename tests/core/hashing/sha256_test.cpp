/*
 * Checks SHA-256 in memory against published digests, then uses the in-memory function as the
 * reference for the file functions. The vectors come first in importance: the file test trusts
 * sha256_hex for its generated contents. The last test fixes the form of the error for a file that
 * does not exist.
 */
#include "core/hashing/sha256.h"
#include "core/hashing/sha256_file.h"
#include "tests/support/regex_matcher.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Vector {
    std::string input;
    std::string digest;
};

// FIPS 180-4 examples and the empty message.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1'000'000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, MatchesTheStandardVectorsWholeAndInPieces) {
    for (const auto& [input, digest] : kVectors) {
        EXPECT_EQ(sha256_hex(input), digest) << input.size() << " bytes";
        // Pieces of awkward sizes that cross the 64-byte block boundaries.
        Sha256 hash;
        // The first piece ends 37 bytes into a block, since 997 is 15 * 64 + 37, and later pieces
        // start at shifting offsets. The empty input makes no update call at all, so finish must
        // work on a fresh hash.
        for (std::size_t at = 0; at < input.size(); at += 997)
            hash.update(std::string_view(input).substr(at, 997));
        EXPECT_EQ(to_hex(hash.finish()), digest) << input.size() << " bytes in pieces";
    }
}

TEST(Sha256File, HashesAndMeasuresFilesAcrossItsOneMebibyteBuffer) {
    testing::TempFolder folder;
    // Empty, one byte either side of a full buffer, exactly full, and three full buffers with a
    // partial tail.
    for (const std::size_t size : {std::size_t{0}, kHashBlockSize - 1, kHashBlockSize,
                                   kHashBlockSize + 1, 3 * kHashBlockSize + 12345}) {
        std::string bytes(size, '\0');
        // 131 is odd, so 256 bytes in a row take all 256 values, zero bytes and line endings
        // included.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + size) & 0xFF);
        const auto path = folder / ("file-" + std::to_string(size));
        std::ofstream(path, std::ios::binary) << bytes;
        const auto digest = sha256_file(path);
        ASSERT_TRUE(digest) << digest.error();
        EXPECT_EQ(*digest, sha256_hex(bytes)) << size << " bytes";
        const auto whole = digest_file(path);
        ASSERT_TRUE(whole) << whole.error();
        EXPECT_EQ(whole->size_bytes, size);
        EXPECT_EQ(whole->sha256, *digest);
    }
}

// Error 2 means "no such file" on both Windows and POSIX systems, so one pattern serves both.
TEST(Sha256File, AMissingFileFailsWithTheSystemsDescription) {
    testing::TempFolder folder;
    const auto digest = sha256_file(folder / "missing.zip");
    ASSERT_FALSE(digest);
    EXPECT_THAT(digest.error(), testing::FullyMatches(R"(.+ \(os error 2\))"));
}

} // namespace
} // namespace velmora
