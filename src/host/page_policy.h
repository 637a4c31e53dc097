#pragma once

// What the page may load and do, the same on every host.

#include <string_view>

namespace velmora {

// The origin the embedded files are served from. WebKitGTK serves them under a scheme of our own.
inline constexpr std::string_view kPageScheme = "app";
inline constexpr std::string_view kPageOrigin = "app://localhost";
// WebView2 intercepts requests only on http(s) addresses; a ".localhost" name never reaches a
// network, and the host answers every request under it from the embedded files.
inline constexpr std::string_view kWebView2PageOrigin = "https://app.velmora.localhost";

// Sent with every embedded file. The bridge is a message channel of the webview, not a network
// connection, so the page needs no connect-src at all: every connection is refused.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "font-src 'self'; connect-src 'none'; object-src 'none'; base-uri 'none'; "
    "form-action 'none'";

// Whether a navigation to `uri` stays on the embedded origin `origin`; everything else is
// refused.
bool is_page_address(std::string_view uri, std::string_view origin = kPageOrigin);

} // namespace velmora
