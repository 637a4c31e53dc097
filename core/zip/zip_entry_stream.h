#pragma once

// The uncompressed bytes of one entry, as a stream: stored data is copied, deflate data is
// inflated with zlib, both in pieces of the caller's size. The CRC-32 is checked when the data
// ends. Compressed data is read only inside the range the central directory gives it, clipped to
// the archive, and every byte produced is counted.

#include "core/zip/zip_archive.h"

#include <cstdint>
#include <memory>
#include <span>

namespace velmora {

class ZipEntryStream {
public:
    // Checks the entry's local header and refuses what the reader does not support:
    // encryption (AES included), methods other than stored and deflate.
    static ZipResult<ZipEntryStream> open(const ZipArchive& archive, const ZipEntry& entry);

    ZipEntryStream(ZipEntryStream&&) noexcept;
    ZipEntryStream& operator=(ZipEntryStream&&) noexcept;
    ~ZipEntryStream();

    // Fills up to buffer.size() bytes; 0 means the entry ended and its checksum matched.
    // Fails with `data` for corrupt, truncated or mismatching data, `io` when reading fails.
    ZipResult<std::size_t> read(std::span<char> buffer);

    std::uint64_t bytes_produced() const { return m_produced; }

private:
    struct Inflater;
    ZipEntryStream(const ZipSource& source, const ZipEntry& entry, std::uint64_t data_start);

    ZipResult<std::size_t> read_stored(std::span<char> buffer);
    ZipResult<std::size_t> read_deflated(std::span<char> buffer);
    ZipResult<std::size_t> finish();

    const ZipSource* m_source;
    std::uint16_t m_method;
    std::uint32_t m_expected_crc;
    std::uint64_t m_next_input; // offset of the next compressed byte to read
    std::uint64_t m_input_end;  // end of the compressed data, clipped to the source
    bool m_input_clipped;       // the central directory claims more data than the file holds
    std::uint32_t m_crc = 0;
    std::uint64_t m_produced = 0;
    bool m_finished = false;
    std::unique_ptr<Inflater> m_inflater;
};

} // namespace velmora
