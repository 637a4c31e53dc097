// Any bytes as a latest.json: a Release that keeps its promises, or a manifest error.

#include "core/records/manifest.h"
#include "core/url/url.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses the input as a manifest for the product pc-module and traps if an accepted release breaks
// a rule checked here, while a refused input simply ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto release = velmora::parse_release(text, "pc-module");
    if (!release)
        return 0;
    const auto address = velmora::url::parse_url(release->download_url);
    // The address is tested before it is dereferenced, and download_url must already equal its own
    // serialized form. Any kind but archive must have neither launch nor launch_args.
    const bool kept_promises =
        velmora::is_safe_name(release->version) && velmora::is_safe_name(release->file_name) &&
        release->size_bytes >= 1 && release->size_bytes <= velmora::kMaxPackageSize &&
        release->sha256.size() == 64 && address && address->serialize() == release->download_url &&
        address->path.front() == "pc-module" &&
        (release->kind == velmora::PackageKind::archive ||
         (!release->launch && release->launch_args.empty()));
    if (!kept_promises)
        __builtin_trap();
    return 0;
}
