# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# Each libFuzzer target for a short while under ASan + UBSan; a finding fails the lane.
lane_fuzz() {
    lane_build fuzz fuzz || return 1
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
