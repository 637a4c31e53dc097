/*
 * Streams a file through one reused buffer into a running SHA-256 and sums its size from the same
 * reads; sha256_file delegates to digest_file and keeps only the hexadecimal text.
 */
#include "core/hashing/sha256_file.h"

#include "core/hashing/sha256.h"
#include "core/system/file_reader.h"

#include <vector>

namespace velmora {

Described<FileDigest> digest_file(const std::filesystem::path& path) {
    auto file = FileReader::open(path);
    if (!file)
        return fail(file.error());
    std::vector<char> buffer(kHashBlockSize);
    Sha256 hash;
    FileDigest digest;
    for (;;) {
        auto got = file->read(buffer.data(), buffer.size());
        if (!got)
            return fail(got.error());
        // Zero bytes ends the loop, so an empty file gives size 0 and the hash of no input.
        if (*got == 0)
            break;
        hash.update(std::string_view(buffer.data(), *got));
        digest.size_bytes += *got;
    }
    digest.sha256 = to_hex(hash.finish());
    return digest;
}

Described<std::string> sha256_file(const std::filesystem::path& path) {
    auto digest = digest_file(path);
    if (!digest)
        return fail(std::move(digest.error()));
    return std::move(digest->sha256);
}

} // namespace velmora
