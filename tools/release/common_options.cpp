/*
 * Turns raw option text into checked values and leaves the reporting of a failure to the calling
 * command. Each function also settles what an absent option means: the folder fails, while the
 * platform and the keys fall back to the build's own.
 */
#include "tools/release/common_options.h"

#include "core/records/manifest.h"
#include "core/signing/key_text.h"
#include "src/net/release_keys.h"

namespace velmora::release_tool {

Described<std::string> folder_option(const ParsedOptions& options) {
    // A missing value becomes empty text, so it meets the same length rule as a given one.
    std::string folder = options.value(kFolderOption.name).value_or("");
    if (!is_safe_name(folder))
        return fail("--folder must be one bucket folder name: 1 to 128 ASCII letters, digits, "
                    "\"+\", \"-\", \".\" or \"_\", starting with a letter or digit");
    return folder;
}

Described<TargetPlatform> platform_option(const ParsedOptions& options) {
    const auto key = options.value(kPlatformOption.name);
    if (!key)
        return kTargetPlatform;
    for (const TargetPlatform& platform : {kWindowsX64, kLinuxX64}) {
        if (*key == platform.key)
            return platform;
    }
    return fail("--platform must be " + std::string(kWindowsX64.key) + " or " +
                std::string(kLinuxX64.key));
}

Described<std::vector<EcPublicKey>> keys_option(const ParsedOptions& options) {
    const auto list = options.value(kKeysOption.name);
    // Only an absent option selects the build's keys; a given list goes to the parser even when it
    // is empty.
    auto keys = list ? parse_public_keys(*list) : release_public_keys();
    if (!keys)
        return fail("--keys: " + keys.error());
    return keys;
}

} // namespace velmora::release_tool
