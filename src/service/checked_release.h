#pragma once

// The release every command acts on: the bucket's manifest read with the build's release keys,
// and, in a build with keys, never one older than a signed release this launcher has already
// accepted from that folder. Without keys nothing is remembered: an unsigned manifest proves
// nothing, and recording its version would let anyone who answers for the bucket hold back
// every later release.

#include "core/failure.h"
#include "core/records/manifest.h"
#include "src/service/app_state.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// "The release information failed a safety check: release {offered} is older than {seen}, which
// this launcher has already seen."
std::string rollback_sentence(std::string_view offered, std::string_view seen);

// fetch_release for bucket folder `folder` with the build's keys; with keys, an accepted
// release newer than every earlier one is recorded in the data folder's seen_versions.json, and
// an older one is refused with rollback_sentence. Blocks on the network and the disk.
Described<std::optional<Release>> fetch_checked_release(const AppState& state,
                                                        std::string_view folder);

} // namespace velmora
