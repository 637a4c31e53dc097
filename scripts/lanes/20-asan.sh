# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# The same suites under AddressSanitizer and UndefinedBehaviorSanitizer.
lane_asan() { cmake_lane asan asan; }
register_lane asan
