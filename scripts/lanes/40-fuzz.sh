# Each libFuzzer target for a short while under ASan + UBSan; a finding fails the lane.
lane_fuzz() {
    if ! cmake --preset fuzz >"$root/build/fuzz.configure.log" 2>&1 ||
        ! cmake --build --preset fuzz >"$root/build/fuzz.build.log" 2>&1; then
        tail -n 60 "$root/build/fuzz.configure.log" "$root/build/fuzz.build.log" 2>/dev/null
        return 1
    fi
    local seconds=${VELMORA_FUZZ_SECONDS:-20}
    local target
    for target in "$root"/build/fuzz/tests/fuzz/fuzz_*; do
        [ -x "$target" ] || continue
        if scripts/fuzz --seconds "$seconds" "$(basename "$target")"; then
            lane_passed=$((lane_passed + 1))
        else
            lane_failed=$((lane_failed + 1))
        fi
    done
    return 0
}
register_lane fuzz
