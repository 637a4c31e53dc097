# The Linux package: the release build, `cmake --install`, the .deb made by CPack, then
# tests/packaging/deb_test.py (files, desktop entry, AppStream, lintian, and the packaged
# program's window under Xvfb). The Windows setup is tested in the windows lane.
lane_package() {
    local log="$root/build/package.build.log"
    local tree="$root/build/package/install"
    rm -rf "$tree"
    if ! { cmake --preset release && cmake --build --preset release &&
        cmake --install build/release --prefix "$tree/usr" &&
        (cd build/release && cpack); } >"$log" 2>&1; then
        grep -v '^\[[0-9]*/[0-9]*\] ' "$log" | tail -n 60
        return 1
    fi
    local deb
    deb=$(ls build/release/velmora-launcher_*_amd64.deb | tail -n 1)
    local test_log="$root/build/package.log"
    NO_AT_BRIDGE=1 timeout 600 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
        python3 tests/packaging/deb_test.py "$deb" "$tree" build/package/work >"$test_log" 2>&1
    grep -E '^(PASS|FAIL|note)' "$test_log"
    local line
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$test_log" | tail -n 1)
    if [ -z "$line" ]; then
        tail -n 40 "$test_log"
        return 1
    fi
    lane_passed=${line%% passed*}
    lane_failed=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")
    return 0
}
register_lane package
