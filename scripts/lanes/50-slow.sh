# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# The release client's real waits, waited for in full (20 s for a manifest, 60 s for one piece of
# a download); about a minute and a half, so not part of the everyday lanes: it is not
# registered, and runs only when named (scripts/test slow).
lane_slow() {
    lane_build slow debug test_net_slow || return 1
    local log="$root/build/slow.log"
    "$root/build/debug/tests/net/test_net_slow" 2>&1 | tee "$log" | grep -E '^\[ +(OK|FAILED) +\]'
    local status=${PIPESTATUS[0]}
    # shellcheck disable=SC2034 # read by scripts/test
    lane_passed=$(grep -cE '^\[ +OK \]' "$log")
    # shellcheck disable=SC2034 # read by scripts/test
    lane_failed=$(grep -cE '^\[ +FAILED +\] [A-Za-z]+\.' "$log")
    # A crash ends the program before it prints a FAILED line for the case it was in.
    lane_runner_status slow "$status"
}
