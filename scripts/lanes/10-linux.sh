# Every unit suite, debug build.
lane_linux() { cmake_lane linux debug; }
register_lane linux
