# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# Kills the launcher (SIGKILL) at 40 chosen file operations of real installs, reinstalls, updates
# and uninstalls of a product with a few hundred files from the local bucket, and checks after
# each kill that a fresh start loses no record, shows no incomplete copy as installed and installs
# the product again (tests/crash/crash_lane.py). Prints the figures; a few minutes on two cores.
lane_crash() {
    lane_build crash debug crash_driver velmora_kill_switch || return 1
    lane_run_counted crash "$root/build/crash.log" '^(FAIL|figure)|traced' \
        python3 tests/crash/crash_lane.py --driver build/debug/tests/crash/crash_driver \
        --kill-switch build/debug/tests/crash/libvelmora_kill_switch.so \
        --bucket tools/bucket/bucket.py --work build/crash
}
register_lane crash
