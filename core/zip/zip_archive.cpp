#include "core/zip/zip_archive.h"

#include "core/text/utf.h"
#include "core/zip/zip_bytes.h"
#include "core/zip/zip_names.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <zlib.h>

namespace velmora {
namespace {

using namespace zip_bytes;
namespace text = zip_text;

constexpr std::size_t kDirectoryBufferSize = std::size_t{64} * 1024;
constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFF;

// Reads exactly buffer.size() bytes at `offset`; false when the source ends first.
ZipResult<bool> read_fully(const ZipSource& source, std::uint64_t offset, std::span<char> buffer) {
    auto got = source.read_at(offset, buffer);
    if (!got)
        return zip_io(got.error());
    return *got == buffer.size();
}

bool fits_before(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
    return offset <= limit && size <= limit - offset;
}

// Whether the end record at `at` in `tail` carries a comment that runs exactly to the end.
bool comment_reaches_end(std::string_view tail, std::size_t at) {
    return at + kEndSize + u16(tail.data() + at + kEndSize - 2) == tail.size();
}

// Offset of the end record, found in the final 65557 bytes. The true end record's comment runs
// to the end of the file, so of the signatures whose comment does, the earliest is taken: a later
// one lies inside that comment, which may quote an archive's last bytes (locator and end record
// included) by chance or by design, and its bytes describe nothing. When no signature's comment
// ends there (bytes appended after the archive), the last signature with room for the record is
// taken.
ZipResult<std::uint64_t> find_end_record(const ZipSource& source) {
    const std::uint64_t size = source.size();
    if (size < kEndSize)
        return zip_invalid(text::kInvalidHeader);
    const std::uint64_t span = std::min<std::uint64_t>(size, kEndSearchSpan);
    std::string tail(static_cast<std::size_t>(span), '\0');
    auto complete = read_fully(source, size - span, tail);
    if (!complete)
        return std::unexpected(complete.error());
    if (!*complete)
        return zip_invalid(text::kNoEnd);
    std::optional<std::size_t> last;
    std::optional<std::size_t> earliest_whole;
    for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (u32(tail.data() + at) != kEndSignature)
            continue;
        if (!last)
            last = at;
        if (comment_reaches_end(tail, at))
            earliest_whole = at;
    }
    if (const auto found = earliest_whole ? earliest_whole : last)
        return size - span + *found;
    return zip_invalid(text::kNoEnd);
}

ZipResult<ZipDirectory> read_zip64_directory(const ZipSource& source, std::uint64_t locator_at) {
    char locator[kZip64LocatorSize];
    auto complete = read_fully(source, locator_at, locator);
    if (!complete)
        return std::unexpected(complete.error());
    const std::uint32_t record_disk = u32(locator + 4);
    const std::uint64_t record_at = u64(locator + 8);
    const std::uint32_t disk_count = u32(locator + 16);
    if (record_disk != 0 || disk_count > 1)
        return zip_unsupported(text::kMultiDisk);
    if (locator_at < kZip64EndSize)
        return zip_invalid(text::kNoRoomForZip64End);
    if (!fits_before(record_at, kZip64EndSize, locator_at))
        return zip_invalid(text::kNoZip64End);

    char record[kZip64EndSize];
    complete = read_fully(source, record_at, record);
    if (!complete)
        return std::unexpected(complete.error());
    if (!*complete || u32(record) != kZip64EndSignature)
        return zip_invalid(text::kNoZip64End);
    const std::uint32_t disk = u32(record + 16);
    const std::uint32_t directory_disk = u32(record + 20);
    const std::uint64_t entries_on_disk = u64(record + 24);
    ZipDirectory directory{u64(record + 48), u64(record + 40), u64(record + 32)};
    if (disk != 0 || directory_disk != 0 || entries_on_disk != directory.entry_count)
        return zip_unsupported(text::kMultiDisk);
    if (!fits_before(directory.offset, directory.size, record_at))
        return zip_invalid(text::kBadDirectoryBounds);
    return directory;
}

// The classic end record's fields.
struct EndRecord {
    std::uint16_t disk = 0;
    std::uint16_t directory_disk = 0;
    std::uint16_t entries_on_disk = 0;
    std::uint16_t entry_count = 0;
    std::uint32_t directory_size = 0;
    std::uint32_t directory_offset = 0;
};

EndRecord parse_end_record(const char* end) {
    return {u16(end + 4), u16(end + 6), u16(end + 8), u16(end + 10), u32(end + 12), u32(end + 16)};
}

// A field at its largest value means "see the ZIP64 record": only then must the archive have one.
bool is_saturated(const EndRecord& end) {
    constexpr std::uint16_t kZip64Marker16 = 0xFFFF;
    return end.disk == kZip64Marker16 || end.directory_disk == kZip64Marker16 ||
           end.entries_on_disk == kZip64Marker16 || end.entry_count == kZip64Marker16 ||
           end.directory_size == kZip64Marker32 || end.directory_offset == kZip64Marker32;
}

// Whether a ZIP64 record found without a saturated end record tells the same story as the end
// record. Writers that force ZIP64 on small archives repeat the values; the comparison is on the
// low bits, so a writer that truncates large counts into the end record still agrees.
bool agrees_with(const ZipDirectory& zip64, const EndRecord& end) {
    return static_cast<std::uint16_t>(zip64.entry_count) == end.entry_count &&
           static_cast<std::uint32_t>(zip64.size) == end.directory_size &&
           static_cast<std::uint32_t>(zip64.offset) == end.directory_offset;
}

ZipResult<ZipDirectory> read_classic_directory(const EndRecord& end, std::uint64_t end_at) {
    if (end.disk != 0 || end.directory_disk != 0 || end.entries_on_disk != end.entry_count)
        return zip_unsupported(text::kMultiDisk);
    ZipDirectory directory{end.directory_offset, end.directory_size, end.entry_count};
    if (!fits_before(directory.offset, directory.size, end_at))
        return zip_invalid(text::kBadDirectoryBounds);
    return directory;
}

ZipResult<bool> has_zip64_locator(const ZipSource& source, std::uint64_t end_at) {
    if (end_at < kZip64LocatorSize)
        return false;
    char signature[4];
    auto complete = read_fully(source, end_at - kZip64LocatorSize, signature);
    if (!complete)
        return std::unexpected(complete.error());
    return *complete && u32(signature) == kZip64LocatorSignature;
}

// Whether the locator's 20 bytes lie inside the central directory the end record describes,
// where a file name or comment may spell the locator's signature by chance.
bool lies_inside(const EndRecord& end, std::uint64_t locator_at) {
    const std::uint64_t directory_end =
        std::uint64_t{end.directory_offset} + std::uint64_t{end.directory_size};
    return locator_at >= end.directory_offset && locator_at + kZip64LocatorSize <= directory_end;
}

// The ZIP64 records are followed when the end record defers to them, and whenever the locator
// stands outside the central directory: a damaged locator there is refused, never passed over.
// Inside the directory the 20 bytes before the end record are the tail of the last header, and a
// name or comment there may hold the signature by chance: the locator then counts only when it
// leads to a ZIP64 record that agrees with the end record. A locator inside the archive comment
// is never read, since the end record it stands before is not the one find_end_record takes.
ZipResult<ZipDirectory> read_directory_bounds(const ZipSource& source) {
    auto end_at = find_end_record(source);
    if (!end_at)
        return std::unexpected(end_at.error());
    char end_bytes[kEndSize];
    auto complete = read_fully(source, *end_at, end_bytes);
    if (!complete)
        return std::unexpected(complete.error());
    const EndRecord end = parse_end_record(end_bytes);

    auto locator = has_zip64_locator(source, *end_at);
    if (!locator)
        return std::unexpected(locator.error());
    if (*locator) {
        const std::uint64_t locator_at = *end_at - kZip64LocatorSize;
        auto zip64 = read_zip64_directory(source, locator_at);
        if (is_saturated(end) || !lies_inside(end, locator_at))
            return zip64;
        if (zip64 && agrees_with(*zip64, end))
            return zip64;
        if (!zip64 && zip64.error().kind == ZipFailureKind::io)
            return zip64;
    }
    return read_classic_directory(end, *end_at);
}

// The Info-ZIP Unicode Path field (0x7075): a UTF-8 name that counts only while the CRC-32 it
// carries still matches the stored name, so a later rename by a tool unaware of it wins.
void apply_unicode_path(std::string_view field, std::string_view raw_name, ZipEntry& entry) {
    if (field.size() < 5 || field[0] != 1)
        return;
    const auto crc = static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(raw_name.data()), static_cast<uInt>(raw_name.size())));
    if (crc == u32(field.data() + 1))
        entry.name = repair_utf8(field.substr(5));
}

// Applies the ZIP64 extended-information field (0x0001) and the Unicode Path field (0x7075),
// and notes the AES field (0x9901).
void apply_extra_fields(std::string_view extra, std::string_view raw_name, ZipEntry& entry) {
    while (extra.size() >= 4) {
        const std::uint16_t id = u16(extra.data());
        const std::uint16_t size = u16(extra.data() + 2);
        extra.remove_prefix(4);
        if (size > extra.size())
            return;
        std::string_view field = extra.substr(0, size);
        extra.remove_prefix(size);
        if (id == 0x9901) {
            entry.has_aes_field = true;
        } else if (id == 0x7075) {
            apply_unicode_path(field, raw_name, entry);
        } else if (id == 0x0001) {
            // Only the values whose 32-bit field reads 0xFFFFFFFF are present, in this order.
            for (std::uint64_t* value :
                 {&entry.uncompressed_size, &entry.compressed_size, &entry.local_header_offset}) {
                if (*value != kZip64Marker32)
                    continue;
                if (field.size() < 8)
                    break;
                *value = u64(field.data());
                field.remove_prefix(8);
            }
        }
    }
}

} // namespace

ZipDirectoryCursor::ZipDirectoryCursor(const ZipSource& source, const ZipDirectory& directory)
    : m_source(&source), m_position(directory.offset), m_end(directory.offset + directory.size),
      m_remaining_entries(directory.entry_count) {}

ZipResult<bool> ZipDirectoryCursor::read_exact(char* out, std::size_t count) {
    while (count > 0) {
        if (m_buffer_start == m_buffer_end) {
            if (m_position == m_end)
                return false;
            m_buffer.resize(kDirectoryBufferSize);
            const auto want = std::min<std::uint64_t>(kDirectoryBufferSize, m_end - m_position);
            auto got = m_source->read_at(m_position, std::span(m_buffer.data(), want));
            if (!got)
                return zip_io(got.error());
            if (*got == 0)
                return false;
            m_position += *got;
            m_buffer_start = 0;
            m_buffer_end = *got;
        }
        const std::size_t take = std::min(count, m_buffer_end - m_buffer_start);
        std::copy_n(m_buffer.data() + m_buffer_start, take, out);
        m_buffer_start += take;
        out += take;
        count -= take;
    }
    return true;
}

ZipResult<std::optional<ZipEntry>> ZipDirectoryCursor::next() {
    if (m_remaining_entries == 0)
        return std::nullopt;
    char header[kCentralHeaderSize];
    auto complete = read_exact(header, sizeof header);
    if (!complete)
        return std::unexpected(complete.error());
    if (!*complete || u32(header) != kCentralHeaderSignature)
        return zip_invalid(zip_text::kBadDirectoryHeader);

    const std::size_t name_length = u16(header + 28);
    const std::size_t extra_length = u16(header + 30);
    const std::size_t comment_length = u16(header + 32);
    std::string variable(name_length + extra_length + comment_length, '\0');
    complete = read_exact(variable.data(), variable.size());
    if (!complete)
        return std::unexpected(complete.error());
    if (!*complete)
        return zip_invalid(zip_text::kBadDirectoryHeader);

    ZipEntry entry;
    entry.flags = u16(header + 8);
    entry.method = u16(header + 10);
    entry.crc32 = u32(header + 16);
    entry.compressed_size = u32(header + 20);
    entry.uncompressed_size = u32(header + 24);
    entry.local_header_offset = u32(header + 42);
    const std::string_view all(variable);
    entry.name = decode_entry_name(all.substr(0, name_length), (entry.flags & 0x0800) != 0);
    apply_extra_fields(all.substr(name_length, extra_length), all.substr(0, name_length), entry);
    if (entry.local_header_offset > std::numeric_limits<std::uint64_t>::max() - kLocalHeaderSize)
        return zip_invalid(zip_text::kHeaderTooLarge);
    --m_remaining_entries;
    return entry;
}

ZipResult<ZipArchive> ZipArchive::open(const ZipSource& source) {
    auto directory = read_directory_bounds(source);
    if (!directory)
        return std::unexpected(directory.error());
    return ZipArchive(source, *directory);
}

ZipResult<void> ZipArchive::check_directory() const {
    auto cursor = entries();
    for (;;) {
        auto entry = cursor.next();
        if (!entry)
            return std::unexpected(entry.error());
        if (!*entry)
            return {};
    }
}

ZipResult<ZipArchive> ZipArchive::read(const ZipSource& source) {
    auto archive = open(source);
    if (!archive)
        return archive;
    if (auto checked = archive->check_directory(); !checked)
        return std::unexpected(checked.error());
    return archive;
}

ZipResult<std::vector<ZipEntry>> list_zip_entries(const ZipArchive& archive) {
    std::vector<ZipEntry> entries;
    auto cursor = archive.entries();
    for (;;) {
        auto entry = cursor.next();
        if (!entry)
            return std::unexpected(entry.error());
        if (!*entry)
            return entries;
        entries.push_back(std::move(**entry));
    }
}

} // namespace velmora
