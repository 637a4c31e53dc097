#pragma once

// A ZIP archive read from a ZipSource: the end records (ZIP64 included) and the central
// directory. Nothing the file says is trusted: every size and offset is checked against the
// source's size before it is used, and the central directory is read as a stream, so memory
// stays small whatever the number of entries.
//
// Reading the archive walks the whole central directory once, so a damaged directory is refused
// before any entry is used; `entries()` then walks it again, in central-directory order. `open`
// and `check_directory` split the reading in two, so a limit on the entry count can be applied
// between them.

#include "core/zip/zip_failure.h"
#include "core/zip/zip_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct ZipEntry {
    std::string name; // UTF-8 (see zip_names.h), exactly as stored otherwise
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;
    bool has_aes_field = false; // the WinZip AES extra field (0x9901)

    bool is_encrypted() const { return (flags & 0x0001) != 0; }
};

// Bounds of the central directory, as the end records give them after checking.
struct ZipDirectory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entry_count = 0;
};

// Reads the central directory one header at a time.
class ZipDirectoryCursor {
public:
    ZipDirectoryCursor(const ZipSource& source, const ZipDirectory& directory);

    // The next entry, or nullopt after the last one the end record announced.
    ZipResult<std::optional<ZipEntry>> next();

private:
    ZipResult<bool> read_exact(char* out, std::size_t count);

    const ZipSource* m_source;
    std::uint64_t m_position;
    std::uint64_t m_end;
    std::uint64_t m_remaining_entries;
    std::vector<char> m_buffer;
    std::size_t m_buffer_start = 0;
    std::size_t m_buffer_end = 0;
};

class ZipArchive {
public:
    // Finds the end record in the last 65557 bytes, follows a ZIP64 locator, and checks every
    // central-directory header. The source must outlive the archive.
    static ZipResult<ZipArchive> read(const ZipSource& source);

    // The end records alone: the entry count and the directory's bounds are known and checked
    // against the file, but no header has been read yet. Callers that refuse archives by their
    // entry count do so here, before a directory of any length is walked, then call
    // check_directory before using an entry.
    static ZipResult<ZipArchive> open(const ZipSource& source);

    // Walks the central directory once and refuses it at its first damaged header.
    ZipResult<void> check_directory() const;

    std::uint64_t entry_count() const { return m_directory.entry_count; }
    ZipDirectoryCursor entries() const { return ZipDirectoryCursor(*m_source, m_directory); }
    const ZipSource& source() const { return *m_source; }

private:
    ZipArchive(const ZipSource& source, ZipDirectory directory)
        : m_source(&source), m_directory(directory) {}

    const ZipSource* m_source;
    ZipDirectory m_directory;
};

// Every entry of the archive, in order; for tests and tools with small archives.
ZipResult<std::vector<ZipEntry>> list_zip_entries(const ZipArchive& archive);

} // namespace velmora
