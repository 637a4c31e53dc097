# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# The same suites plus the Win32-only ones, cross-built with mingw-w64 and run under Wine, with
# the full launcher (WebView2 window host) when scripts/setup could restore the WebView2 SDK.
lane_windows() {
    if ! command -v dotnet >/dev/null 2>&1; then
        echo "lane windows: skipped the WebView2 window host and its tests: the .NET SDK (dotnet)" \
            "is not installed, so the WebView2 SDK could not be restored"
        if [ -n "${CI:-}" ]; then
            echo "lane windows: CI must build the window host: install the .NET SDK"
            return 1
        fi
    fi
    cmake_lane windows mingw
}
register_lane windows
