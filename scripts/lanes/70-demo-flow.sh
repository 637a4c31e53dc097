# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# The demo's main flow through the real window under Xvfb, driven by WebDriver: install the
# archive product from its card, watch its progress, launch it, uninstall it. Uses the debug build.
# Then the same flow with releases signed by a build-time key and a launcher with that key
# compiled in (tests/service: launcher_with_release_keys).
lane_demo_flow() {
    lane_build demo-flow debug velmora-launcher launcher_with_release_keys || return 1
    lane_run_counted demo_flow "$root/build/demo-flow.log" '^(PASS|FAIL) ' \
        tests/webdriver/run-demo-flow || return 1
    local passed=$lane_passed failed=$lane_failed status=0
    lane_passed=0
    lane_failed=0
    lane_run_counted demo_flow "$root/build/demo-flow-signed.log" '^(PASS|FAIL) ' \
        tests/webdriver/run-demo-flow "$root/build/debug/tests/service/launcher_with_release_keys" \
        "$root/build/debug/demo-flow-signed" \
        "$root/build/debug/tests/service/release-signing/first/private.pem" || status=1
    lane_passed=$((lane_passed + passed))
    lane_failed=$((lane_failed + failed))
    return "$status"
}
register_lane demo_flow
