// A second launcher start in miniature: claims the single instance and ends with status 0 after
// handing its command line over, or with 3 when it found itself to be the first copy.

#include "src/host/single_instance_win.h"

#include <cstdio>

int main() {
    auto claim = velmora::claim_single_instance("tech.velmora.launcher-test", {});
    if (!claim) {
        std::fprintf(stderr, "%s\n", claim.error().c_str());
        return 2;
    }
    return *claim ? 3 : 0;
}
