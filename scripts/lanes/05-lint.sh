# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# Static checks, each one test: clang-format and clang-tidy on the C and C++ sources (and the tests
# of how tools/lint/tidy.py groups files), the house rules no compiler checks
# (tools/lint/house_rules.py, and its own tests), shellcheck on the shell scripts, pyflakes on the
# Python tools and tests, and the page's strict type check, ESLint (the hooks rules) and Prettier.
# Needs only a configured debug tree, not a build; clang-tidy remembers clean files
# (tools/lint/tidy.py), so a run over an unchanged tree takes seconds.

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
    lane_step lint clang-format "$root" lint_clang_format
    lane_step lint shellcheck "$root" lint_shellcheck
    lane_step lint pyflakes "$root" lint_pyflakes
    lane_step lint house-rules "$root" python3 tools/lint/house_rules.py
    lane_step lint house-rules-tests "$root" python3 tools/lint/house_rules_test.py
    lane_step lint tidy-tests "$root" python3 tools/lint/tidy_test.py
    if lane_configure lint debug; then
        lane_step lint clang-tidy "$root" python3 tools/lint/tidy.py build/debug --jobs "$(nproc)"
    else
        lane_failed=$((lane_failed + 1))
    fi
    if [ ! -d "$root/ui/node_modules" ]; then
        echo "lane lint: ui/node_modules is missing (scripts/setup runs npm ci)"
        return 1
    fi
    lane_step lint tsc "$root/ui" npx tsc --noEmit
    lane_step lint eslint "$root/ui" npx eslint --max-warnings 0 .
    lane_step lint prettier "$root/ui" npx prettier --check .
    return 0
}
register_lane lint
