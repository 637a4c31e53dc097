/*
 * Unpacks an archive into the staging folder and, only once that has fully succeeded, has the
 * folder renamed into place. Each entry's name is checked before its bytes pass through one shared
 * buffer into a new file. A running total over the files limits the archive by the bytes really
 * written. Failures inside carry their own kind, but callers get just the text, under
 * PlacingErrorKind::not_unpacked.
 */
#include "core/placing/unpack.h"

#include "core/placing/enclosed_name.h"
#include "core/placing/place_version.h"
#include "core/system/file_ops.h"
#include "core/text/utf.h"
#include "core/zip/zip_archive.h"
#include "core/zip/zip_entry_stream.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace velmora {
namespace fs = std::filesystem;

namespace {

// The failures of the unpacking stage; the text is the detail ("the archive is damaged: ...").
enum class UnpackErrorKind { io, damaged, unsafe_path, too_large };
using UnpackError = Failure<UnpackErrorKind>;

constexpr std::size_t kCopyBufferSize = std::size_t{256} * 1024;

std::unexpected<UnpackError> io_failure(const std::string& error) {
    return fail(UnpackErrorKind::io, "could not write the unpacked files: " + error);
}

std::unexpected<UnpackError> damaged(const ZipFailure& failure) {
    return fail(UnpackErrorKind::damaged, "the archive is damaged: " + failure.text);
}

std::unexpected<UnpackError> unsafe_path(const std::string& name) {
    return fail(UnpackErrorKind::unsafe_path,
                "the archive holds an unsafe path: " + printable_name(name));
}

// Covers both limits, the number of entries and the number of bytes.
std::unexpected<UnpackError> too_large() {
    return fail(UnpackErrorKind::too_large, "the archive is larger than the launcher allows");
}

// Looks at the raw name, because splitting loses the trailing separator: "bin/" and "bin" both
// become the single component "bin".
bool names_a_folder(const std::string& name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

fs::path join_components(fs::path folder, const std::vector<std::string>& components) {
    for (const std::string& component : components)
        folder /= path_from_utf8(component);
    return folder;
}

// Copies at most `allowance` bytes of the entry into a new file at `target`; returns the count.
std::expected<std::uint64_t, UnpackError> copy_entry(ZipEntryStream& stream, const fs::path& target,
                                                     std::uint64_t allowance, Durability durability,
                                                     std::vector<char>& buffer) {
    // An archive may list a file before its folder, or never list the folder, so the parents are
    // created here as well.
    if (auto parents = create_folders(target.parent_path()); !parents)
        return io_failure(parents.error());
    auto file = FileWriter::create(target, durability);
    if (!file)
        return io_failure(file.error());
    std::uint64_t copied = 0;
    while (copied < allowance) {
        // The last read is shortened so that the count never passes the allowance: for 300000
        // bytes and a buffer of 262144, the second read asks for at most 37856.
        const auto want = std::min<std::uint64_t>(buffer.size(), allowance - copied);
        auto got = stream.read(std::span(buffer.data(), static_cast<std::size_t>(want)));
        if (!got)
            return io_failure(got.error().text);
        // Zero bytes mark the end of the entry. When the loop ends on the allowance instead, the
        // entry may hold more, and the caller notices from the total.
        if (*got == 0)
            break;
        if (auto written = file->write(std::string_view(buffer.data(), *got)); !written)
            return io_failure(written.error());
        copied += *got;
    }
    // The close is checked too, so a failure that shows only then still fails the entry instead of
    // returning its count.
    if (auto closed = file->close(); !closed)
        return io_failure(closed.error());
    return copied;
}

// One pass over one archive. The request and settings are held by reference and must outlive the
// object; the byte total is never reset, so each object serves a single run.
class Unpacker {
public:
    Unpacker(const UnpackRequest& request, ProgressSink& progress, const UnpackSettings& settings)
        : m_request(request), m_settings(settings),
          m_throttle(progress, request.product_id, InstallPhase::unpacking, settings.clock),
          m_buffer(kCopyBufferSize) {}

    std::expected<void, UnpackError> run() {
        (void)remove_tree(m_request.staging_folder); // a leftover never mixes with new files
        auto file = ArchiveFile::open(m_request.archive);
        if (!file)
            return io_failure(file.error());
        // The count the end record announces is refused before a directory that long is read.
        auto archive = ZipArchive::open(*file);
        if (!archive)
            return damaged(archive.error());
        if (archive->entry_count() > m_settings.max_entries)
            return too_large();
        if (auto checked = archive->check_directory(); !checked)
            return damaged(checked.error());
        // Created only after the entry count and the directory have passed, so an archive refused
        // by those checks gets no new staging folder.
        if (auto created = create_folders(m_request.staging_folder); !created)
            return io_failure(created.error());

        auto entries = archive->entries();
        // Counting starts at 1 and a report follows a finished entry, so the last one reads N of
        // N. An empty result from next() means the end, and only that way out flushes; an archive
        // without entries goes straight there and reports nothing.
        for (std::uint64_t number = 1;; ++number) {
            auto entry = entries.next();
            if (!entry)
                return damaged(entry.error());
            if (!*entry)
                return flush();
            if (auto done = unpack_entry(*archive, **entry); !done)
                return done;
            m_throttle.report(number, archive->entry_count());
        }
    }

private:
    // Every unpacked file reaches the disk before the staging folder can be renamed into place:
    // otherwise a power cut soon after could leave a recorded version whose files are empty.
    std::expected<void, UnpackError> flush() const {
        if (m_settings.durability == Durability::none)
            return {};
        if (auto flushed = flush_written_batch(m_request.staging_folder); !flushed)
            return io_failure(flushed.error());
        return {};
    }

    std::expected<void, UnpackError> unpack_entry(const ZipArchive& archive,
                                                  const ZipEntry& entry) {
        // Opened before the name is looked at, and for folder entries too, so an entry that cannot
        // be opened makes the archive count as damaged whatever its name is.
        auto stream = ZipEntryStream::open(archive, entry);
        if (!stream)
            return damaged(stream.error());
        const auto components = enclosed_name_components(entry.name);
        if (!components)
            return unsafe_path(entry.name);
        const bool folder = names_a_folder(entry.name);
        // "", "." or "a/.." name the unpacking folder itself: harmless as a folder entry (some
        // tools write "./"), but no file can be written there.
        if (components->empty() && !folder)
            return unsafe_path(entry.name);
        const fs::path target = join_components(m_request.staging_folder, *components);
        // A folder entry's data is not read and adds nothing to the total. With no components
        // left, the target is the staging folder itself.
        if (folder) {
            if (auto created = create_folders(target); !created)
                return io_failure(created.error());
            return {};
        }
        // With a limit of 100 and 90 bytes written, the allowance is 11: a file of 10 bytes ends
        // at 100 and passes, while a longer one stops after 11, and the total of 101 is refused
        // below.
        auto copied = copy_entry(*stream, target,
                                 unpack_read_allowance(m_written, m_settings.max_unpacked_bytes),
                                 m_settings.durability, m_buffer);
        if (!copied)
            return std::unexpected(copied.error());
        m_written += *copied;
        if (m_written > m_settings.max_unpacked_bytes)
            return too_large();
        return {};
    }

    const UnpackRequest& m_request;
    const UnpackSettings& m_settings;
    ProgressThrottle m_throttle;
    // Allocated once and reused for each entry; its size caps a single read.
    std::vector<char> m_buffer;
    std::uint64_t m_written = 0;
};

// The unpacking stage alone: staging folder removed, archive read, limits checked, entries
// written and flushed to the disk.
std::expected<void, UnpackError> unpack_archive(const UnpackRequest& request,
                                                ProgressSink& progress,
                                                const UnpackSettings& settings) {
    return Unpacker(request, progress, settings).run();
}

} // namespace

// Exactly at the limit the result is 1, so an empty file still passes and a single byte is
// noticed. Past the limit the subtraction would wrap around, hence the early 0. Adding one would
// wrap only when nothing is written and the limit is the largest 64-bit value; that value is then
// returned as it is.
std::uint64_t unpack_read_allowance(std::uint64_t written, std::uint64_t max_unpacked_bytes) {
    if (written > max_unpacked_bytes)
        return 0;
    const std::uint64_t left = max_unpacked_bytes - written;
    return left == std::numeric_limits<std::uint64_t>::max() ? left : left + 1;
}

std::expected<fs::path, PlacingError> unpack_and_place(const UnpackRequest& request,
                                                       ProgressSink& progress,
                                                       const UnpackSettings& settings) {
    // A failure here returns before placing begins, so the version folder has not been touched.
    if (auto unpacked = unpack_archive(request, progress, settings); !unpacked)
        return fail(PlacingErrorKind::not_unpacked, std::move(unpacked.error().text));
    // The cancel flag is passed on only for the renames; the unpacking above does not consult it.
    return place_version_folder(request.staging_folder, request.version_folder,
                                RenameWait{settings.rename_wait, request.cancel});
}

std::expected<fs::path, PlacingError> unpack_and_place(const UnpackRequest& request,
                                                       ProgressSink& progress) {
    // The temporary settings live until this call returns, which covers the reference the unpacker
    // keeps.
    return unpack_and_place(request, progress, UnpackSettings{});
}

} // namespace velmora
