#pragma once

// What the command suites do differently on each platform (service_platform_posix.cpp,
// service_platform_win.cpp).

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace velmora::testing {

// Sets a variable of this process, which the programs the commands start inherit.
void set_test_variable(const std::string& name, const std::filesystem::path& value);

// A bucket fault rule that sends a published package slowly enough (a few seconds) for a test
// to act while it downloads.
nlohmann::json slow_download_rule();

} // namespace velmora::testing
