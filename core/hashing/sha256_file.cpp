#include "core/hashing/sha256_file.h"

#include "core/file_reader.h"
#include "core/hashing/sha256.h"

#include <vector>

namespace velmora {

Described<std::string> sha256_file(const std::filesystem::path& path) {
    auto file = FileReader::open(path);
    if (!file)
        return fail(file.error());
    std::vector<char> buffer(kHashBlockSize);
    Sha256 hash;
    for (;;) {
        auto got = file->read(buffer.data(), buffer.size());
        if (!got)
            return fail(got.error());
        if (*got == 0)
            break;
        hash.update(std::string_view(buffer.data(), *got));
    }
    return to_hex(hash.finish());
}

} // namespace velmora
