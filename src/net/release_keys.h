#pragma once

// The public keys a release manifest must be signed with, fixed at build time by the CMake
// setting VELMORA_RELEASE_PUBLIC_KEYS. Empty (the default) means manifests are not signed and no
// signature is asked for.

#include "core/failure.h"
#include "core/signing/ecdsa_p256.h"

#include <string_view>
#include <vector>

namespace velmora {

// The setting's text, as written in the build (key_text.h describes the form). It is defined
// alone in a generated file (release_keys_text.cpp.in), so a test program can link a definition
// of its own with a throwaway key instead.
std::string_view release_public_keys_text();

// The keys of that text, read once on first use; safe from any thread. CMake refuses a setting
// whose keys are not well-formed, so the failure (the description of parse_public_keys) only
// happens to a program linked with a bad definition.
const Described<std::vector<EcPublicKey>>& release_public_keys();

} // namespace velmora
