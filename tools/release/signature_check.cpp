/*
 * Judges a signature file in stages: presence, readability, size, then form and match. A refusal
 * is a successful result holding a sentence, while a read error is a failure, so callers must test
 * both layers.
 */
#include "tools/release/signature_check.h"

#include "core/signing/release_signature.h"
#include "core/signing/signature_file.h"
#include "core/system/file_ops.h"
#include "src/net/release_client.h"
#include "tools/release/manifest_file.h"

namespace velmora::release_tool {

Described<std::optional<std::string>> signature_refusal(const std::filesystem::path& signature_file,
                                                        std::string_view manifest_bytes,
                                                        std::span<const EcPublicKey> keys) {
    // The bucket's 404 for latest.json.sig.
    if (!path_exists(signature_file))
        return safety_check_sentence(kSignatureMissing);
    const auto bytes = read_manifest_bytes(signature_file);
    if (!bytes)
        return fail(bytes.error());
    if (!within_body_cap(*bytes))
        return std::string(kReleaseUnreadable);
    const auto signature = parse_signature_file(*bytes);
    // Malformed text and a well-formed signature that fits none of the keys get the same sentence.
    if (!signature || !is_signed_by_any(keys, *signature, manifest_bytes))
        return safety_check_sentence(kSignatureMismatch);
    return std::nullopt;
}

} // namespace velmora::release_tool
