#pragma once

// How the WebView2 host reaches the SDK's loader: WebView2Loader.dll, opened at run time from the
// program's own folder. A missing or broken loader then ends in the same "runtime missing" path
// as a missing runtime, instead of Windows refusing to start the program at all.

#include "core/failure.h"

#include <windows.h>
// WebView2.h needs the declarations of windows.h before it.
#include <WebView2.h>

namespace velmora {

using CreateEnvironmentFunction = HRESULT(STDMETHODCALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// Opens WebView2Loader.dll beside the running program (by full path, so no other folder on the
// search path can supply it) and finds CreateCoreWebView2EnvironmentWithOptions. The library
// stays loaded for the life of the process. Fails with an OS description.
Described<CreateEnvironmentFunction> load_webview2_loader();

} // namespace velmora
