# The same suites under AddressSanitizer and UndefinedBehaviorSanitizer.
lane_asan() { cmake_lane asan asan; }
register_lane asan
