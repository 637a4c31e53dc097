/*
 * Turns the Authenticode verdict on a downloaded file into success or into the sentence the user
 * reads. A release that is not marked as code-signed, or whose package is not an installer,
 * succeeds before the file is opened here.
 */
#include "src/service/setup_signature.h"

#include "core/signing/authenticode.h"
#include "src/service/product_sentences.h"
#include "src/service/release_download.h"

#include <optional>

namespace velmora {
namespace {

using namespace sentences;

// The sentence for a verdict that does not let the setup run; none when it does.
std::optional<std::string> refusal(const SignatureVerdict& verdict) {
    switch (verdict.state) {
    case SignatureState::verified:
        return std::nullopt;
    case SignatureState::not_signed:
        return std::string(kSetupNotSigned);
    case SignatureState::rejected:
        return setup_signature_rejected(verdict.reason);
    case SignatureState::uncheckable:
        return setup_signature_unchecked(verdict.reason);
    }
    // Reached only by a state outside the four cases above. It ends in a refusal, so an unexpected
    // value cannot count as verified.
    return setup_signature_unchecked("unknown verdict");
}

} // namespace

Described<void> refuse_unverified_setup(const Release& release,
                                        const std::filesystem::path& package) {
    if (!release.code_signed || release.kind != PackageKind::installer)
        return {};
    auto refused = refusal(check_authenticode(package));
    if (!refused)
        return {};
    // The sentence is already held in `refused`, so it does not depend on the file that goes away
    // here.
    discard_download(package);
    return fail(std::move(*refused));
}

} // namespace velmora
