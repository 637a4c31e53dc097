#include "src/host/host_automation.h"

namespace velmora {

bool automation_requested(int /*argc*/, char** /*argv*/) {
    return false;
}

void allow_automation(WebKitWebContext* /*context*/, WebKitWebView* /*view*/) {}

} // namespace velmora
