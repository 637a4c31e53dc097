# The same suites plus the Win32-only ones, cross-built with mingw-w64 and run under Wine.
lane_windows() { cmake_lane windows mingw; }
register_lane windows
