# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# Each libFuzzer target for a short while under ASan + UBSan; a finding fails the lane.
lane_fuzz() {
    lane_build fuzz fuzz velmora_fuzzers || return 1
    local seconds=${VELMORA_FUZZ_SECONDS:-20} targets=() target log="$root/build/fuzz.log"
    for target in "$root"/build/fuzz/tests/fuzz/fuzz_*; do
        [ -x "$target" ] && targets+=("$(basename "$target")")
    done
    # Each target still fuzzes for the whole time, one per core.
    scripts/fuzz --seconds "$seconds" --jobs "$(nproc)" "${targets[@]}" | tee "$log"
    # shellcheck disable=SC2034 # read by scripts/test
    lane_passed=$(grep -c -E '^fuzz [^ ]+: .*no findings$' "$log")
    # shellcheck disable=SC2034 # read by scripts/test
    lane_failed=$((${#targets[@]} - lane_passed))
    return 0
}
register_lane fuzz
