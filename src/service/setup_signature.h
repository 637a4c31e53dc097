#pragma once

// A release may say that its setup program is code-signed. Then the downloaded file must carry
// an Authenticode signature that verifies before the launcher starts it: a file swapped or
// changed between the publisher and this computer, with a manifest and checksum to match, is
// still not run. Releases that do not say so are run as they come.

#include "core/failure.h"
#include "core/records/manifest.h"

#include <filesystem>

namespace velmora {

// Succeeds when `release` makes no such promise or `package` keeps it. Otherwise deletes the
// downloaded `package` and fails with the sentence the user reads. Blocks on the disk.
Described<void> refuse_unverified_setup(const Release& release,
                                        const std::filesystem::path& package);

} // namespace velmora
