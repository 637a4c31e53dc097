/*
 * Turns one entry's stored or deflated bytes into its original content. open() checks the local
 * header and takes from it only the two lengths that place the data; method, size and CRC come
 * from the directory's entry. read() then picks a reader by method, adds what it produced to the
 * running CRC and count, and compares the checksum through finish() when a reader yields nothing
 * more. Both readers move m_next_input towards m_input_end, which never lies beyond the source's
 * size.
 */
#include "core/zip/zip_entry_stream.h"

#include "core/zip/zip_bytes.h"

#include <algorithm>
#include <limits>
#include <vector>
#include <zlib.h>

namespace velmora {
namespace {

using namespace zip_bytes;
namespace text = zip_text;

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kAesMarker = 99;
constexpr std::size_t kInputBufferSize = std::size_t{64} * 1024;

std::uint32_t update_crc(std::uint32_t crc, std::span<const char> bytes) {
    // zlib takes a 32-bit length; pieces here are far smaller, but split anyway.
    while (!bytes.empty()) {
        const auto piece = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = static_cast<std::uint32_t>(
            crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece)));
        bytes = bytes.subspan(piece);
    }
    return crc;
}

} // namespace

struct ZipEntryStream::Inflater {
    z_stream stream{};
    bool ready = false;
    std::vector<char> input = std::vector<char>(kInputBufferSize);

    // Negative window bits select raw deflate: ZIP data carries no zlib header or trailer, and the
    // CRC is checked by this class instead.
    Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ready)
            inflateEnd(&stream);
    }
    // zlib's internal state points back at its z_stream, so the struct must stay at one address.
    // Moving a ZipEntryStream moves only the pointer to it.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

ZipEntryStream::ZipEntryStream(const ZipSource& source, const ZipEntry& entry,
                               std::uint64_t data_start)
    : m_source(&source), m_method(entry.method), m_expected_crc(entry.crc32),
      m_next_input(std::min(data_start, source.size())) {
    // Working with the room left, not with start plus size, keeps a huge compressed_size from
    // overflowing. With a source of 1000 bytes, data at 900 and a claimed size of 300, room is
    // 100, the input ends at 1000 and the clipped flag is set.
    const std::uint64_t room = source.size() - m_next_input;
    m_input_clipped = data_start > source.size() || entry.compressed_size > room;
    m_input_end = m_next_input + std::min(entry.compressed_size, room);
    if (m_method == kDeflated)
        m_inflater = std::make_unique<Inflater>();
}

// Defaulted here because destroying the unique_ptr needs the complete Inflater, which the header
// only declares.
ZipEntryStream::ZipEntryStream(ZipEntryStream&&) noexcept = default;
ZipEntryStream& ZipEntryStream::operator=(ZipEntryStream&&) noexcept = default;
ZipEntryStream::~ZipEntryStream() = default;

ZipResult<ZipEntryStream> ZipEntryStream::open(const ZipArchive& archive, const ZipEntry& entry) {
    const ZipSource& source = archive.source();
    char header[kLocalHeaderSize];
    // The first test keeps the subtraction from wrapping. In a source of 1000 bytes, offset 990
    // leaves 10, less than the 30 a header needs.
    if (entry.local_header_offset > source.size() ||
        source.size() - entry.local_header_offset < kLocalHeaderSize)
        return zip_invalid(text::kBadLocalHeader);
    auto got = source.read_at(entry.local_header_offset, header);
    if (!got)
        return zip_io(got.error());
    if (*got != sizeof header || u32(header) != kLocalHeaderSignature)
        return zip_invalid(text::kBadLocalHeader);

    // Must come before the next test, which also catches the AES marker: without its extra field
    // the archive is malformed, not merely unsupported.
    if (entry.method == kAesMarker && !entry.has_aes_field)
        return zip_invalid(text::kAesWithoutField);
    if (entry.is_encrypted() || entry.method == kAesMarker)
        return zip_unsupported(text::kPasswordRequired);
    if (entry.method != kStored && entry.method != kDeflated)
        return zip_unsupported(text::kMethodNotSupported);

    // Cannot overflow: the offset is below the source size, the rest is at most 2 * 65535 + 30.
    const std::uint64_t data_start =
        entry.local_header_offset + kLocalHeaderSize + u16(header + 26) + u16(header + 28);
    ZipEntryStream stream(source, entry, data_start);
    if (stream.m_inflater && !stream.m_inflater->ready)
        return zip_io("zlib could not be started");
    return stream;
}

ZipResult<std::size_t> ZipEntryStream::read(std::span<char> buffer) {
    if (m_finished || buffer.empty())
        return 0;
    auto got = m_method == kStored ? read_stored(buffer) : read_deflated(buffer);
    if (!got)
        return got;
    // Zero from a reader means the end of the entry, so neither may return it while data is still
    // to come.
    if (*got == 0)
        return finish();
    m_crc = update_crc(m_crc, buffer.first(*got));
    m_produced += *got;
    return got;
}

ZipResult<std::size_t> ZipEntryStream::finish() {
    m_finished = true;
    if (m_crc != m_expected_crc)
        return zip_data(text::kBadChecksum);
    return 0;
}

ZipResult<std::size_t> ZipEntryStream::read_stored(std::span<char> buffer) {
    // The clipped flag is reported only here, after the bytes that do exist have been handed out.
    if (m_next_input == m_input_end) {
        if (m_input_clipped)
            return zip_data(text::kTruncatedData);
        return 0;
    }
    const auto want = std::min<std::uint64_t>(buffer.size(), m_input_end - m_next_input);
    auto got = m_source->read_at(m_next_input, buffer.first(static_cast<std::size_t>(want)));
    if (!got)
        return zip_io(got.error());
    // The range was clipped to the source's size, so getting nothing inside it means the source
    // holds less than it reported.
    if (*got == 0)
        return zip_data(text::kTruncatedData);
    m_next_input += *got;
    return *got;
}

ZipResult<std::size_t> ZipEntryStream::read_deflated(std::span<char> buffer) {
    z_stream& stream = m_inflater->stream;
    const auto room =
        static_cast<uInt>(std::min<std::size_t>(buffer.size(), std::numeric_limits<uInt>::max()));
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = room;
    // Input can be consumed without yielding output, for instance while block headers are read.
    // The loop therefore runs until at least one byte is out or the stream ends.
    while (stream.avail_out == room) {
        // Refilled only once zlib has used up the previous piece, since next_in still points into
        // this buffer between calls.
        if (stream.avail_in == 0 && m_next_input < m_input_end) {
            std::vector<char>& input = m_inflater->input;
            const auto want = std::min<std::uint64_t>(input.size(), m_input_end - m_next_input);
            auto got = m_source->read_at(m_next_input,
                                         std::span(input.data(), static_cast<std::size_t>(want)));
            if (!got)
                return zip_io(got.error());
            if (*got == 0)
                return zip_data(text::kTruncatedData);
            m_next_input += *got;
            stream.next_in = reinterpret_cast<Bytef*>(input.data());
            stream.avail_in = static_cast<uInt>(*got);
        }
        // Noted before inflate() lowers avail_in, to tell a call that began with no input from one
        // that used up its input.
        const bool input_left = stream.avail_in > 0;
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            break;
        if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_MEM_ERROR)
            return zip_data(text::kCorruptDeflate);
        if (status == Z_BUF_ERROR && !input_left && m_next_input == m_input_end) {
            if (stream.avail_out != room)
                break; // hand over what was produced; the next call reports the end
            return zip_data(m_input_clipped ? text::kTruncatedData : text::kCorruptDeflate);
        }
    }
    return static_cast<std::size_t>(room - stream.avail_out);
}

} // namespace velmora
