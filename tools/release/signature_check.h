#pragma once

// The launcher's signature check of a manifest on disk: FILE.sig beside FILE, read and checked
// against the exact bytes of FILE as the launcher checks latest.json.sig against the body it
// fetched, before anything of the manifest is read.

#include "core/failure.h"
#include "core/signing/ecdsa_p256.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora::release_tool {

// nullopt when the signature file holds a signature of `manifest_bytes` by one of `keys`;
// otherwise the sentence the launcher shows ("... release signature is missing.", "... does not
// match.", or that the release information could not be read). Fails with a description when
// the signature file exists but cannot be read. Blocks on the disk.
Described<std::optional<std::string>> signature_refusal(const std::filesystem::path& signature_file,
                                                        std::string_view manifest_bytes,
                                                        std::span<const EcPublicKey> keys);

} // namespace velmora::release_tool
