# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# Static checks, each one test: clang-format and clang-tidy on the C and C++ sources, shellcheck on
# the shell scripts, pyflakes on the Python tools and tests, and the page's strict type check and
# Prettier. Needs only a configured debug tree, not a build; clang-tidy remembers clean files
# (tools/lint/tidy.py), so a run over an unchanged tree takes seconds.

# One check: passes when the command succeeds; otherwise shows the end of its output.
lint_step() { # name command...
    local name=$1 log="$root/build/lint-$1.log"
    shift
    if (cd "$root" && "$@") >"$log" 2>&1; then
        lane_passed=$((lane_passed + 1))
    else
        tail -n 60 "$log"
        echo "lane lint: $name found problems (build/lint-$name.log)"
        lane_failed=$((lane_failed + 1))
    fi
}

# Tracked files under the named folders whose name ends in SUFFIX or whose first line runs one of
# the INTERPRETERS (an extended regular expression).
lint_files() { # suffix interpreters folder...
    local suffix=$1 interpreters=$2 file
    shift 2
    while IFS= read -r file; do
        if [[ $file == *"$suffix" ]] || head -n 1 "$file" | grep -qE "^#!.*\\b($interpreters)\\b"; then
            echo "$file"
        fi
    done < <(cd "$root" && git ls-files -- "$@")
}

lint_clang_format() {
    git ls-files -- '*.c' '*.h' '*.cpp' | xargs clang-format --dry-run --Werror
}

lint_shellcheck() {
    local files
    mapfile -t files < <(lint_files .sh 'sh|bash' scripts .ci tools tests)
    shellcheck -x "${files[@]}"
}

lint_pyflakes() {
    local files
    mapfile -t files < <(lint_files .py 'python3?' tools tests bench src scripts)
    pyflakes3 "${files[@]}"
}

lane_lint() {
    mkdir -p "$root/build"
    lint_step clang-format lint_clang_format
    lint_step shellcheck lint_shellcheck
    lint_step pyflakes lint_pyflakes
    if lane_configure lint debug; then
        lint_step clang-tidy python3 tools/lint/tidy.py build/debug --jobs "$(nproc)"
    else
        lane_failed=$((lane_failed + 1))
    fi
    if [ ! -d "$root/ui/node_modules" ]; then
        echo "lane lint: ui/node_modules is missing (scripts/setup runs npm ci)"
        return 1
    fi
    lint_step tsc sh -c 'cd ui && npx tsc --noEmit'
    lint_step prettier sh -c 'cd ui && npx prettier --check .'
    return 0
}
register_lane lint
