#include "src/net/release_client.h"

#include "core/file_ops.h"
#include "core/hashing/sha256.h"
#include "core/hashing/sha256_file.h"
#include "core/progress_throttle.h"
#include "core/signing/release_signature.h"
#include "core/signing/signature_file.h"
#include "core/utf.h"
#include "core/version.h"
#include "src/net/hashing_file_sink.h"
#include "src/net/release_keys.h"
#include "src/net/text_decoding.h"

#include <algorithm>
#include <thread>

namespace velmora {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

bool is_success(int status) {
    return status >= 200 && status <= 299;
}

// Reads the whole manifest body within the request's deadline, refusing bodies above the cap.
Described<std::string> read_manifest_body(HttpResponse& response, Clock::time_point deadline) {
    std::string body;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds(0))
            return fail("the answer took too long");
        auto piece = response.next_piece(left);
        if (!piece)
            return fail(piece.error().text);
        if (!*piece)
            return body;
        if (body.size() + (*piece)->size() > kManifestBodyCap)
            return fail("the answer is too large");
        body.append(**piece);
    }
}

// RELEASE_BASE_URL/{folder}/{file}?t={seconds}: the query changes every second, so no cache on
// the way can answer with an older file.
std::string bucket_file_address(std::string_view base_url, std::string_view folder,
                                std::string_view file, std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
    const long long stamp = std::max<long long>(0, seconds.count());
    return std::string(base_url) + "/" + std::string(folder) + "/" + std::string(file) +
           "?t=" + std::to_string(stamp);
}

HttpRequest bucket_file_request(std::string address, std::chrono::milliseconds timeout) {
    return HttpRequest{std::move(address), {{"Cache-Control", "no-cache"}}, timeout};
}

// Why a manifest could not be fetched: a signature that does not match may only be the old one
// of a pair whose upload is under way, or that a cache still holds; the rest is final.
enum class ManifestProblem { signature_mismatch, other };
using ManifestFailure = Failure<ManifestProblem>;

std::unexpected<ManifestFailure> manifest_failure(std::string sentence) {
    return fail(ManifestProblem::other, std::move(sentence));
}

// Fetches the signature file and checks it against the manifest body, within what is left of
// the manifest's deadline.
std::expected<void, ManifestFailure> check_signature(HttpClient& client, const std::string& address,
                                                     Clock::time_point deadline,
                                                     std::string_view manifest_body,
                                                     std::span<const EcPublicKey> release_keys) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds(0))
        return manifest_failure(std::string(kServerUnreachable));
    auto response = client.get(bucket_file_request(address, left));
    if (!response)
        return manifest_failure(std::string(kServerUnreachable));
    const int status = (*response)->status();
    if (status == 404)
        return manifest_failure(safety_check_sentence(kSignatureMissing));
    if (!is_success(status))
        return manifest_failure(server_status_sentence(status));
    const auto body = read_manifest_body(**response, deadline);
    if (!body)
        return manifest_failure(std::string(kReleaseUnreadable));
    const Described<EcSignature> signature = parse_signature_file(*body);
    if (!signature || !is_signed_by_any(release_keys, *signature, manifest_body))
        return fail(ManifestProblem::signature_mismatch, safety_check_sentence(kSignatureMismatch));
    return {};
}

// A manifest's bytes as the bucket answered them, and how it labelled them.
struct ManifestBody {
    std::string bytes;
    std::optional<std::string> content_type;
};

// One GET of the manifest (and, with keys, of its signature) within 20 seconds in all; nullopt
// when the bucket answered 404.
std::expected<std::optional<ManifestBody>, ManifestFailure>
fetch_manifest_body(HttpClient& client, std::string_view folder,
                    std::span<const EcPublicKey> release_keys) {
    const auto deadline = Clock::now() + kManifestTimeout;
    const auto now = std::chrono::system_clock::now();
    auto response = client.get(
        bucket_file_request(manifest_address(kReleaseBaseUrl, folder, now), kManifestTimeout));
    if (!response)
        return manifest_failure(std::string(kServerUnreachable));
    const int status = (*response)->status();
    if (status == 404)
        return std::optional<ManifestBody>{};
    if (!is_success(status))
        return manifest_failure(server_status_sentence(status));

    auto body = read_manifest_body(**response, deadline);
    if (!body)
        return manifest_failure(std::string(kReleaseUnreadable));
    // Nothing of the body is looked at, not even its text encoding, before its signature.
    if (!release_keys.empty()) {
        const std::string address = signature_address(kReleaseBaseUrl, folder, now);
        if (auto checked = check_signature(client, address, deadline, *body, release_keys);
            !checked)
            return std::unexpected(std::move(checked.error()));
    }
    return ManifestBody{std::move(*body), (*response)->header("Content-Type")};
}

// The manifest's text. Signed bytes are read as the publisher's tool reads them (a byte-order
// mark, else UTF-8): a header outside the signature must not change what was signed. Unsigned
// bytes are read as a browser would, Content-Type's charset included.
Described<Release> read_release(const ManifestBody& body, std::string_view folder, bool is_signed) {
    const std::string text =
        decode_body_text(body.bytes, is_signed ? std::nullopt : body.content_type);
    if (text.size() > kManifestTextLimit)
        return fail(std::string(kReleaseUnreadable));
    auto release = parse_release(text, folder);
    if (!release)
        return fail(safety_check_sentence(release.error().text));
    return std::move(*release);
}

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

// Receives the body and hands each piece to the sink, which hashes and writes it while the
// next one arrives.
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

std::string server_status_sentence(int status) {
    return "The download server answered with status " + std::to_string(status) + ".";
}

std::string safety_check_sentence(std::string_view problem) {
    return "The release information failed a safety check: " + std::string(problem) + ".";
}

std::string not_saved_sentence(std::string_view error) {
    return "The download could not be saved to disk (" + std::string(error) + ").";
}

std::string manifest_address(std::string_view base_url, std::string_view folder,
                             std::chrono::system_clock::time_point now) {
    return bucket_file_address(base_url, folder, "latest.json", now);
}

std::string signature_address(std::string_view base_url, std::string_view folder,
                              std::chrono::system_clock::time_point now) {
    return bucket_file_address(base_url, folder, kSignatureFileName, now);
}

void pause_before_signature_retry() {
    std::this_thread::sleep_for(kSignatureRetryPause);
}

Described<std::optional<Release>> fetch_release(HttpClient& client, std::string_view folder,
                                                std::span<const EcPublicKey> release_keys,
                                                const std::function<void()>& pause_before_retry) {
    auto fetched = fetch_manifest_body(client, folder, release_keys);
    if (!fetched && fetched.error().kind == ManifestProblem::signature_mismatch) {
        pause_before_retry();
        fetched = fetch_manifest_body(client, folder, release_keys);
    }
    if (!fetched)
        return fail(std::move(fetched.error().text));
    if (!*fetched)
        return std::optional<Release>{};
    auto release = read_release(**fetched, folder, !release_keys.empty());
    if (!release)
        return fail(std::move(release.error()));
    return std::optional<Release>(std::move(*release));
}

Described<std::optional<Release>> fetch_release(HttpClient& client, std::string_view folder) {
    const Described<std::vector<EcPublicKey>>& keys = release_public_keys();
    // A program linked with keys it cannot read must not fall back to trusting every manifest.
    if (!keys)
        return fail(safety_check_sentence(kSignatureMismatch));
    return fetch_release(client, folder, *keys);
}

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
    if (!is_success((*response)->status()))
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
    const auto digest = sink.finish();
    if (!outcome && !digest)
        outcome = not_saved(digest.error()).error();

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
    if (file->bytes_written() != release.size_bytes)
        return discard(checksum_mismatch());
    if (to_hex(*digest) != release.sha256)
        return discard(checksum_mismatch());

    if (auto renamed = rename_path(partial_file, final_file); !renamed)
        return not_saved(renamed.error());
    return final_file;
}

} // namespace velmora
