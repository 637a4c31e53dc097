/*
 * Parses the linked release key text on first call and then returns that result.
 */
#include "src/net/release_keys.h"

#include "core/signing/key_text.h"

namespace velmora {

const Described<std::vector<EcPublicKey>>& release_public_keys() {
    static const Described<std::vector<EcPublicKey>> keys =
        parse_public_keys(release_public_keys_text());
    return keys;
}

} // namespace velmora
