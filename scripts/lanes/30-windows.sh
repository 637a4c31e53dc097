# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# The same suites plus the Win32-only ones, cross-built with mingw-w64 and run under Wine, with
# the full launcher (WebView2 window host) when scripts/setup could restore the WebView2 SDK.
# Then the release build users download (mingw-release preset): its setup program is built and
# checked for size, debug sections and build paths.

# The release setup's size limit. Measured: 1,663,547 bytes (the stripped launcher is 2,999,315
# bytes before LZMA); a setup larger than the launcher alone means something unstripped got in.
release_setup_max_bytes=3000000

lane_windows() {
    if ! command -v dotnet >/dev/null 2>&1; then
        echo "lane windows: skipped the WebView2 window host and its tests: the .NET SDK (dotnet)" \
            "is not installed, so the WebView2 SDK could not be restored"
        if [ -n "${CI:-}" ]; then
            echo "lane windows: CI must build the window host: install the .NET SDK"
            return 1
        fi
    fi
    local status=0
    # One suite at a time: the suites share one Wine prefix and its server, and Wine's trust
    # checks slowed past their limits when two suites ran beside each other on a busy machine.
    # shellcheck disable=SC2034 # read by cmake_lane (scripts/test)
    local lane_test_jobs=1
    cmake_lane windows mingw || status=1
    # The lane checks how the setup is built, not which release keys it carries; it has none, so
    # it says that a launcher trusting any manifest is meant.
    # shellcheck disable=SC2034 # read by lane_configure (scripts/test)
    local lane_cmake_options=(-DVELMORA_ALLOW_UNSIGNED_RELEASES=ON)
    lane_build windows-release mingw-release || return 1
    lane_step windows release_setup "$root" python3 packaging/windows/check_release.py \
        --build build/mingw-release --source . --max-setup-bytes "$release_setup_max_bytes"
    grep -E 'bytes' "$root/build/windows-release_setup.log" || true
    return "$status"
}
register_lane windows
