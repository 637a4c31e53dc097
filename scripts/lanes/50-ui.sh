# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# The page: strict type check, the build (prints the main chunk's gzip size), Vitest unit tests and
# the browser tests in Debian's Chromium against the built page. Screenshots go to build/ui-screenshots.

# Runs one Vitest suite and adds what its JSON report counts to the lane.
ui_vitest() { # name [vitest args...]
    local name=$1 report="$root/build/ui-$1.json"
    shift
    rm -f "$report"
    local status=0
    (cd "$root/ui" && npx vitest run --reporter=default --reporter=json --outputFile.json="$report" "$@") \
        >"$root/build/ui-$name.log" 2>&1 || status=$?
    grep -E '(✓|×|FAIL|Test Files|Tests )' "$root/build/ui-$name.log" | grep -v '✓' | tail -n 40
    if [ ! -s "$report" ]; then
        tail -n 40 "$root/build/ui-$name.log"
        echo "lane ui: the $name tests did not report"
        lane_failed=$((lane_failed + 1))
        return
    fi
    local counts
    counts=$(node -e 'const r = require(process.argv[1]); console.log(r.numPassedTests, r.numFailedTests)' "$report")
    lane_passed=$((lane_passed + ${counts% *}))
    lane_failed=$((lane_failed + ${counts#* }))
    # Vitest also exits non-zero for errors outside any test (an unhandled rejection, a suite that
    # failed to load), which the report's counts do not show.
    if [ "$status" -ne 0 ] && [ "${counts#* }" -eq 0 ]; then
        tail -n 40 "$root/build/ui-$name.log"
        echo "lane ui: the $name tests exited with status $status although no test failed"
        lane_failed=$((lane_failed + 1))
    fi
}

lane_ui() {
    mkdir -p "$root/build"
    if [ ! -d "$root/ui/node_modules" ]; then
        echo "lane ui: ui/node_modules is missing (scripts/setup runs npm ci)"
        return 1
    fi
    lane_step ui typecheck "$root/ui" npx tsc --noEmit
    lane_step ui build "$root/ui" npm run build
    grep -E '^main chunk' "$root/build/ui-build.log" || true
    ui_vitest unit
    if [ -f "$root/ui/dist/index.html" ]; then
        ui_vitest browser --config vitest.browser.config.ts
        echo "screenshots: build/ui-screenshots/"
    fi
    return 0
}
register_lane ui
