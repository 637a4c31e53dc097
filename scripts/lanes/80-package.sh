# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# The Linux package: the release build, `cmake --install`, the .deb made by CPack, then
# tests/packaging/deb_test.py (files, desktop entry, AppStream, lintian, and the packaged
# program's window under Xvfb). The Windows setup is tested in the windows lane.
# The package is a test build without release keys: it says so with
# VELMORA_ALLOW_UNSIGNED_RELEASES, and trusts any manifest.
lane_package() {
    local tree="$root/build/package/install"
    rm -rf "$tree"
    # shellcheck disable=SC2034 # read by lane_configure (scripts/test)
    local lane_cmake_options=(-DVELMORA_ALLOW_UNSIGNED_RELEASES=ON)
    lane_build package release || return 1
    local log="$root/build/package.install.log"
    if ! { cmake --install build/release --prefix "$tree/usr" &&
        (cd build/release && cpack); } >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "lane package: install or cpack failed"
        return 1
    fi
    local debs=(build/release/velmora-launcher_*_amd64.deb)
    lane_run_counted package "$root/build/package.log" '^(PASS|FAIL|note)' \
        env NO_AT_BRIDGE=1 timeout 600 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
        python3 tests/packaging/deb_test.py "${debs[-1]}" "$tree" build/package/work
}
register_lane package
