# Kills the launcher (SIGKILL) at 40 chosen file operations of real installs, reinstalls, updates
# and uninstalls of a product with a few hundred files from the local bucket, and checks after
# each kill that a fresh start loses no record, shows no incomplete copy as installed and installs
# the product again (tests/crash/crash_lane.py). Prints the figures; a few minutes on two cores.
lane_crash() {
    if ! cmake --preset debug >"$root/build/crash.configure.log" 2>&1 ||
        ! cmake --build --preset debug --target crash_driver velmora_kill_switch \
            >"$root/build/crash.build.log" 2>&1; then
        tail -n 60 "$root/build/crash.configure.log" "$root/build/crash.build.log" 2>/dev/null
        return 1
    fi
    local log="$root/build/crash.log" line
    python3 tests/crash/crash_lane.py --driver build/debug/tests/crash/crash_driver \
        --kill-switch build/debug/tests/crash/libvelmora_kill_switch.so \
        --bucket tools/bucket/bucket.py --work build/crash >"$log" 2>&1
    grep -E '^(FAIL|figure)|traced' "$log"
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        tail -n 40 "$log"
        return 1
    fi
    lane_passed=${line%% passed*}
    lane_failed=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")
    return 0
}
register_lane crash
