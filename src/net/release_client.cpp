#include "src/net/release_client.h"

#include "core/signing/release_signature.h"
#include "core/signing/signature_file.h"
#include "core/text/text_decoding.h"
#include "core/version.h"
#include "src/net/release_keys.h"

#include <algorithm>
#include <thread>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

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
    if (!is_success_status(status))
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
    if (!is_success_status(status))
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

} // namespace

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

} // namespace velmora
