/*
 * Reads a manifest from disk and decodes it under two separate limits, one on the raw bytes and
 * one on the decoded text. Reading does not refuse a long file; the one extra byte it returns lets
 * within_body_cap tell.
 */
#include "tools/release/manifest_file.h"

#include "core/system/file_reader.h"
#include "core/text/text_decoding.h"
#include "src/net/release_client.h"

namespace velmora::release_tool {

Described<std::string> read_manifest_bytes(const std::filesystem::path& file) {
    auto reader = FileReader::open(file);
    if (!reader)
        return fail(reader.error());
    std::string bytes(kManifestBodyCap + 1, '\0');
    std::size_t filled = 0;
    // A read may return fewer bytes than asked for, so the loop runs until the buffer is full or a
    // read returns 0 at the end of the file.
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

bool within_body_cap(std::string_view bytes) {
    return bytes.size() <= kManifestBodyCap;
}

std::optional<std::string> manifest_text_of(std::string_view bytes) {
    if (!within_body_cap(bytes))
        return std::nullopt;
    std::string text = decode_body_text(bytes, std::nullopt);
    if (text.size() > kManifestTextLimit)
        return std::nullopt;
    return text;
}

} // namespace velmora::release_tool
