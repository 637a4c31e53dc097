#include "tools/release/manifest_file.h"

#include "core/file_reader.h"
#include "src/net/release_client.h"
#include "src/net/text_decoding.h"

namespace velmora::release_tool {

Described<std::string> read_manifest_bytes(const std::filesystem::path& file) {
    auto reader = FileReader::open(file);
    if (!reader)
        return fail(reader.error());
    std::string bytes(kManifestBodyCap + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        auto read = reader->read(bytes.data() + filled, bytes.size() - filled);
        if (!read)
            return fail(read.error());
        if (*read == 0)
            break;
        filled += *read;
    }
    bytes.resize(filled);
    return bytes;
}

Described<ManifestFile> read_manifest_file(const std::filesystem::path& file) {
    auto bytes = read_manifest_bytes(file);
    if (!bytes)
        return fail(bytes.error());
    if (bytes->size() > kManifestBodyCap)
        return ManifestFile{ManifestFile::Verdict::too_long, {}};
    std::string text = decode_body_text(*bytes, std::nullopt);
    if (text.size() > kManifestTextLimit)
        return ManifestFile{ManifestFile::Verdict::too_long, {}};
    return ManifestFile{ManifestFile::Verdict::text, std::move(text)};
}

} // namespace velmora::release_tool
