#include "src/net/package_download.h"

#include "core/hashing/sha256.h"
#include "core/hashing/sha256_file.h"
#include "core/progress_throttle.h"
#include "core/system/file_ops.h"
#include "core/text/utf.h"
#include "src/net/hashing_file_sink.h"

#include <optional>

namespace velmora {
namespace fs = std::filesystem;
namespace {

std::unexpected<DownloadError> download_cancelled() {
    return fail(DownloadErrorKind::cancelled, std::string(kDownloadCancelled));
}

std::unexpected<DownloadError> download_interrupted() {
    return fail(DownloadErrorKind::interrupted, std::string(kDownloadInterrupted));
}

std::unexpected<DownloadError> checksum_mismatch() {
    return fail(DownloadErrorKind::checksum_mismatch, std::string(kChecksumMismatch));
}

std::unexpected<DownloadError> not_saved(std::string_view error) {
    return fail(DownloadErrorKind::not_saved, not_saved_sentence(error));
}

// A request that ended without a body: cancelled when the install asked for it, otherwise the
// connection let the download down.
std::unexpected<DownloadError> request_failure(const HttpError& error) {
    return error.kind == HttpErrorKind::cancelled ? download_cancelled() : download_interrupted();
}

// A verified earlier final file, if there is one. Any other file of that name is deleted.
bool reuse_earlier_download(const fs::path& final_file, const Release& release) {
    std::error_code ignored;
    if (!fs::is_regular_file(final_file, ignored))
        return false;
    if (auto digest = sha256_file(final_file); digest && *digest == release.sha256)
        return true;
    (void)remove_tree(final_file); // whether the deletion works does not matter here
    return false;
}

// How the receiving loop ended: nothing wrong, or the error that ends the download.
using LoopOutcome = std::optional<DownloadError>;

// Receives the body and hands each piece to the sink, which hashes, writes and counts it while
// the next one arrives.
LoopOutcome receive_body(HttpResponse& response, HashingFileSink& sink, ProgressThrottle& throttle,
                         const Release& release, const CancelFlag& cancel) {
    std::uint64_t received = 0;
    for (;;) {
        if (cancel.load(std::memory_order_relaxed))
            return download_cancelled().error();
        auto piece = response.next_piece(kPieceWait);
        if (!piece)
            return request_failure(piece.error()).error();
        if (!*piece)
            return std::nullopt;
        const std::string_view bytes = **piece;
        received += bytes.size();
        if (received > release.size_bytes)
            return checksum_mismatch().error();
        switch (sink.put(bytes, cancel)) {
        case HashingFileSink::Accepted::yes:
            break;
        case HashingFileSink::Accepted::cancelled:
            return download_cancelled().error();
        case HashingFileSink::Accepted::failed:
            return not_saved(sink.error()).error();
        }
        throttle.report(received, release.size_bytes);
    }
}

} // namespace

std::expected<fs::path, DownloadError> download_package(HttpClient& client,
                                                        const DownloadTarget& target,
                                                        const Release& release,
                                                        const CancelFlag& cancel) {
    if (auto created = create_folders(target.downloads_folder); !created)
        return not_saved(created.error());

    const fs::path final_file = target.downloads_folder / path_from_utf8(release.file_name);
    const fs::path partial_file =
        target.downloads_folder / path_from_utf8(release.file_name + ".part");

    if (reuse_earlier_download(final_file, release)) {
        target.progress.report(InstallProgress{target.progress_id, InstallPhase::downloading,
                                               release.size_bytes, release.size_bytes});
        return final_file;
    }

    // No limit on the whole download, but the answer itself must come as soon as a piece would.
    auto response = client.get(HttpRequest{.url = release.download_url,
                                           .headers = {},
                                           .timeout = std::nullopt,
                                           .answer_wait = kPieceWait,
                                           .cancel = &cancel});
    if (!response)
        return request_failure(response.error());
    if (!is_success_status((*response)->status()))
        return download_interrupted();

    auto file = FileWriter::create(partial_file);
    if (!file)
        return not_saved(file.error());

    ProgressThrottle throttle(target.progress, target.progress_id, InstallPhase::downloading);
    HashingFileSink sink(*file);
    LoopOutcome outcome = receive_body(**response, sink, throttle, release, cancel);
    response->reset(); // the connection is not needed any more, whatever happens next
    if (outcome)
        sink.abandon();
    // The last pieces are hashed and written once the body has ended.
    const auto written = sink.finish();
    if (!outcome && !written)
        outcome = not_saved(written.error()).error();

    // Writes go straight to the operating system, so closing the file is where a late write
    // failure would show.
    const Described<void> flushed = file->close();
    const auto discard = [&](std::unexpected<DownloadError> failure) {
        (void)remove_tree(partial_file); // a failed deletion is not reported
        return failure;
    };
    if (outcome)
        return discard(std::unexpected(*outcome));
    if (!flushed)
        return discard(not_saved(flushed.error()));
    if (written->size != release.size_bytes || to_hex(written->digest) != release.sha256)
        return discard(checksum_mismatch());

    if (auto renamed = rename_path(partial_file, final_file); !renamed)
        return not_saved(renamed.error());
    return final_file;
}

} // namespace velmora
