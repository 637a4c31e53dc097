# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# The real launcher window under Xvfb and a private session bus, driven through WebDriver: the
# page from the embedded files, overview and refresh against the local bucket, the page's lock
# down, single instance, a start without a data folder, and the window's first frames (the page's
# background from the first one), and a launcher built with release keys naming a refused
# signature. Saves build/window/library.png and build/window/refused-signature.png.
lane_window() {
    lane_build window debug velmora-launcher frame_probe launcher_with_release_keys || return 1
    local log="$root/build/window.log" status=0
    lane_run_counted window "$log" '^(PASS|FAIL|figure)' \
        env NO_AT_BRIDGE=1 timeout 600 dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
        python3 tests/webdriver/window_test.py build/debug/src/velmora-launcher build/window \
        build/debug/tools/frame_probe/frame_probe \
        build/debug/tests/service/launcher_with_release_keys \
        build/debug/tests/service/release-signing || status=1
    if grep -q '^FAIL' "$log"; then
        grep -v -E 'dbus-daemon|SpiRegistry' "$log" | tail -n 60
    fi
    return "$status"
}
register_lane window
