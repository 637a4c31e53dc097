/*
 * Both answers are constants here; nothing is probed at run time.
 */
#include "tests/net/client_quirks.h"

namespace velmora::testing {

bool interim_answers_end_the_request() {
    return false;
}

bool proxy_credentials_open_tunnels() {
    return true;
}

} // namespace velmora::testing
