# shellcheck shell=bash
# shellcheck disable=SC2154 # root: set by scripts/test (the lane contract there)
# Every unit suite, debug build.
lane_linux() { cmake_lane linux debug; }
register_lane linux
