#include "core/manifest.h"
namespace velmora {
std::expected<Release, ManifestError> parse_release(std::string_view, std::string_view) {
    return std::unexpected(ManifestError{ManifestErrorKind::rejected, "release manifest was rejected: stub"});
}
}
