#pragma once

// The options several commands share, checked the same way everywhere.

#include "core/failure.h"
#include "core/signing/ecdsa_p256.h"
#include "core/system/target_platform.h"
#include "tools/release/options.h"

#include <string>
#include <vector>

namespace velmora::release_tool {

inline constexpr OptionSpec kFolderOption{"folder", OptionArity::single, Presence::required};
inline constexpr OptionSpec kPlatformOption{"platform"};
inline constexpr OptionSpec kKeysOption{"keys"};

// --folder: one bucket folder, a safe name, since the launcher accepts no download address
// outside such a folder. Fails with a description for the usage error.
Described<std::string> folder_option(const ParsedOptions& options);

// --platform: "windows-x86_64" or "linux-x86_64"; this build's own platform when not given.
Described<TargetPlatform> platform_option(const ParsedOptions& options);

// --keys: the release keys a manifest's signature is checked against, written as
// VELMORA_RELEASE_PUBLIC_KEYS takes them; "" asks for no signature. This build's own keys (the
// launcher's) when not given.
Described<std::vector<EcPublicKey>> keys_option(const ParsedOptions& options);

} // namespace velmora::release_tool
