# The real launcher window under Xvfb and a private session bus, driven through WebDriver: the
# page from the embedded files, overview and refresh against the local bucket, the page's lock
# down, single instance, a start without a data folder, and the window's first frames (the page's
# background from the first one). Saves build/window/library.png.
lane_window() {
    if ! cmake --preset debug >"$root/build/window.configure.log" 2>&1 ||
        ! cmake --build --preset debug --target velmora-launcher frame_probe >"$root/build/window.build.log" 2>&1; then
        tail -n 60 "$root/build/window.configure.log" "$root/build/window.build.log" 2>/dev/null
        return 1
    fi
    local log="$root/build/window.log"
    NO_AT_BRIDGE=1 timeout 600 dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
        python3 tests/window/window_test.py build/debug/src/velmora-launcher build/window \
        build/debug/tools/frame_probe/frame_probe \
        >"$log" 2>&1
    grep -E '^(PASS|FAIL|figure)' "$log"
    local line
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        tail -n 40 "$log"
        return 1
    fi
    grep -q '^FAIL' "$log" && grep -v -E 'dbus-daemon|SpiRegistry' "$log" | tail -n 60
    lane_passed=${line%% passed*}
    lane_failed=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")
    return 0
}
register_lane window
