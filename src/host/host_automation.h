#pragma once

// WebDriver automation of the window, compiled only into test builds (CMake option
// VELMORA_AUTOMATION, off in the release preset): what users run can never be driven.

#include <webkit2/webkit2.h>

namespace velmora {

// Whether this start was made by a WebDriver server, which starts the program with the address
// of its inspector server in WEBKIT_INSPECTOR_SERVER. Builds without automation answer false and
// remove that variable (and its HTTP twin) from the environment, so that nothing can inspect or
// drive the page of a program users run.
bool prepare_automation();

// Lets the driver's session take over `view`, the main window's view, which must have been
// created controlled by automation.
void allow_automation(WebKitWebContext* context, WebKitWebView* view);

} // namespace velmora
