#pragma once

// Whether a file carries an Authenticode signature that the system accepts: the signature is
// there, it matches the file's bytes, and its certificate chain leads to a trusted root. The
// check needs no network: revocation is not asked about, and certificates are looked up only in
// the local caches. Windows only; other systems run no setup programs and cannot check.

#include <filesystem>
#include <string>

namespace velmora {

enum class SignatureState {
    verified,    // signed, intact and trusted
    not_signed,  // no signature at all (or a file type that cannot carry one)
    rejected,    // signed, but the signature does not verify: `reason` says why
    uncheckable, // the check itself could not be made: `reason` says why
};

struct SignatureVerdict {
    SignatureState state;
    std::string reason; // lower-case, no full stop; empty for verified and not_signed
};

// Checks `file`'s Authenticode signature. Blocks on the disk only.
SignatureVerdict check_authenticode(const std::filesystem::path& file);

} // namespace velmora
