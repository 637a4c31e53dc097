#pragma once

// The page's files, compiled into the program at build time, each compressed with Brotli. The
// build writes the table (embed_assets.py); nothing is read from disk at run time.

#include "core/failure.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

struct EmbeddedFile {
    std::string_view path; // "/index.html", "/assets/app.js", ...
    const unsigned char* compressed = nullptr;
    std::size_t compressed_size = 0;
    std::size_t size = 0; // before compression
};

// Every embedded file, ordered by path. Defined by the generated source.
std::span<const EmbeddedFile> embedded_files();

// The file served for a request path; "/" means the page. Null when there is none.
const EmbeddedFile* find_embedded_file(std::string_view request_path);

// The file's original bytes. Fails with a description when the stored data is damaged, which
// would mean a broken build.
Described<std::string> decode_embedded_file(const EmbeddedFile& file);

// The Content-Type a file is served with, chosen by its extension; unknown extensions are
// served as application/octet-stream, which a page under nosniff will not run.
std::string_view mime_type_for(std::string_view path);

// The Cache-Control a file is served with. The page's build names every file under /assets/
// after a hash of its bytes, so those never change under their name and are cached for good:
// the engine then fetches and decodes a font or an image once, however many places use it,
// and a preloaded font is the one the style sheet gets. The page itself is never stored.
std::string_view cache_control_for(std::string_view path);

} // namespace velmora
