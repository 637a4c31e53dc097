/*
 * Turns a request path into an entry of the compiled-in table, unpacks such an entry, and derives
 * its Content-Type and Cache-Control from the path alone. Lookup returns a pointer into the table,
 * while decoding builds a new string on each call, so nothing unpacked is kept here. The two
 * header functions never consult the table.
 */
#include "src/host/embedded_assets.h"

#include "core/text/ascii.h"

#include <algorithm>
#include <array>
#include <brotli/decode.h>
#include <utility>

namespace velmora {

const EmbeddedFile* find_embedded_file(std::string_view request_path) {
    if (request_path.empty() || request_path == "/") {
        request_path = "/index.html";
    }
    auto files = embedded_files();
    // The search needs the table sorted by path. It yields the first path not less than the
    // request, so a missing "/b" can land on "/c", which the equality test then rejects.
    auto found = std::lower_bound(
        files.begin(), files.end(), request_path,
        [](const EmbeddedFile& file, std::string_view path) { return file.path < path; });
    if (found == files.end() || found->path != request_path) {
        return nullptr;
    }
    return &*found;
}

Described<std::string> decode_embedded_file(const EmbeddedFile& file) {
    std::string bytes(file.size, '\0');
    // Goes in as the buffer's capacity and comes back as the bytes written, so a short result is
    // caught too.
    std::size_t decoded = file.size;
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    auto result = BrotliDecoderDecompress(file.compressed_size, file.compressed, &decoded, out);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) {
        return fail("embedded file " + std::string(file.path) + " could not be decoded");
    }
    return bytes;
}

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // Only the last segment is searched, so the dot in "/v1.2/readme" is not taken for an
    // extension.
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        auto extension = name.substr(dot);
        for (const auto& [known, type] : kTypes) {
            // Only the request's side is lowered, so entries in kTypes must be lowercase.
            if (std::ranges::equal(extension, known,
                                   [](char a, char b) { return ascii_lower(a) == b; })) {
                return type;
            }
        }
    }
    return "application/octet-stream";
}

std::string_view cache_control_for(std::string_view path) {
    return path.starts_with("/assets/") ? "max-age=31536000, immutable" : "no-store";
}

} // namespace velmora
