# The demo's main flow through the real window under Xvfb, driven by WebDriver: install the
# archive product from its card, watch its progress, launch it, uninstall it. Uses the debug build.
lane_demo_flow() {
    if ! cmake --preset debug >"$root/build/demo-flow.configure.log" 2>&1 ||
        ! cmake --build --preset debug >"$root/build/demo-flow.build.log" 2>&1; then
        tail -n 60 "$root/build/demo-flow.configure.log" "$root/build/demo-flow.build.log"
        return 1
    fi
    local log="$root/build/demo-flow.log" line
    tests/window/run-demo-flow >"$log" 2>&1
    grep -E '^(PASS|FAIL) ' "$log"
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        tail -n 40 "$log"
        return 1
    fi
    lane_passed=${line%% passed*}
    lane_failed=$(sed -E 's/.* ([0-9]+) failed/\1/' <<<"$line")
}
register_lane demo_flow
