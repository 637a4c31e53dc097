#include "core/signing/authenticode.h"

namespace velmora {

// Setup programs are never run here (their releases read as unpublished), so nothing should ask;
// whatever does is told no, rather than trusting a file it cannot check.
SignatureVerdict check_authenticode(const std::filesystem::path& /*file*/) {
    return {SignatureState::uncheckable, "this system cannot check Authenticode signatures"};
}

} // namespace velmora
