/*
 * Streams the file through one reused block, giving each piece to the hash and to the byte count
 * in the same pass.
 */
#include "tools/release/package_digest.h"

#include "core/file_reader.h"
#include "core/hashing/sha256.h"
#include "core/hashing/sha256_file.h"

#include <vector>

namespace velmora::release_tool {

Described<PackageDigest> digest_package(const std::filesystem::path& file) {
    auto reader = FileReader::open(file);
    if (!reader)
        return fail(reader.error());
    std::vector<char> block(kHashBlockSize);
    Sha256 hash;
    PackageDigest digest;
    for (;;) {
        auto read = reader->read(block.data(), block.size());
        if (!read)
            return fail(read.error());
        if (*read == 0)
            break;
        // After a short read the tail of the block still holds older data, so the view covers just
        // the bytes this read delivered.
        hash.update(std::string_view(block.data(), *read));
        digest.size_bytes += *read;
    }
    digest.sha256 = to_hex(hash.finish());
    return digest;
}

} // namespace velmora::release_tool
