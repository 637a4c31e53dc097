#include "src/host/host_automation.h"

namespace velmora {

bool prepare_automation() {
    // Without these, WebKit starts no inspector server, so nothing outside can reach the page.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    return false;
}

void allow_automation(WebKitWebContext* /*context*/, WebKitWebView* /*view*/) {}

} // namespace velmora
