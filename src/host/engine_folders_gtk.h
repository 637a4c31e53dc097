#pragma once

// Where WebKitGTK keeps its own files (its HTTP and page caches, the HSTS list, site storage).
// Left to itself it writes them to ~/.cache/{application id} and ~/.local/share/{application id},
// which would outlive removing the launcher and its data folder. They go under
// {data folder}/WebKit instead, as the Windows host keeps WebView2's under {data folder}\WebView2.

#include <webkit2/webkit2.h>

namespace velmora {

// A new web context (owned by the caller) whose site data and caches live in
// {data folder}/WebKit/data and {data folder}/WebKit/cache, created by the engine when it first
// writes. When the data folder cannot be named (no HOME), the context keeps nothing on disk
// at all: the page stores nothing it needs again.
WebKitWebContext* new_web_context_in_data_folder();

} // namespace velmora
