# The release client's real waits, waited for in full (20 s for a manifest, 60 s for one piece of
# a download); about a minute and a half, so not part of the everyday lanes: it is not
# registered, and runs only when named (scripts/test slow).
lane_slow() {
    cmake --preset debug >"$root/build/slow.configure.log" 2>&1 &&
        cmake --build --preset debug --target test_net_slow >"$root/build/slow.build.log" 2>&1 || {
        tail -n 60 "$root/build/slow.configure.log" "$root/build/slow.build.log" 2>/dev/null
        return 1
    }
    local log="$root/build/slow.log"
    "$root/build/debug/tests/net/test_net_slow" 2>&1 | tee "$log" | grep -E '^\[ +(OK|FAILED) +\]'
    lane_passed=$(grep -cE '^\[ +OK \]' "$log")
    lane_failed=$(grep -cE '^\[ +FAILED +\] [A-Za-z]+\.' "$log")
    return 0
}
