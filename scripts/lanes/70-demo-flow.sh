# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# The demo's main flow through the real window under Xvfb, driven by WebDriver: install the
# archive product from its card, watch its progress, launch it, uninstall it. Uses the debug build.
lane_demo_flow() {
    lane_build demo-flow debug velmora-launcher || return 1
    lane_run_counted demo_flow "$root/build/demo-flow.log" '^(PASS|FAIL) ' tests/window/run-demo-flow
}
register_lane demo_flow
