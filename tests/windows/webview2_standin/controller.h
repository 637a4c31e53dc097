#pragma once

#include "tests/windows/webview2_standin/standin.h"

namespace standin {

// A controller drawing into `parent`, with a new view of its own.
ComPtr<ICoreWebView2Controller2> make_controller(HWND parent);

} // namespace standin
