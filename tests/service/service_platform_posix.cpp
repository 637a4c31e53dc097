#include "tests/service/service_platform.h"

#include <cstdlib>

namespace velmora::testing {

void set_test_variable(const std::string& name, const std::filesystem::path& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

// The published programs are shell scripts of a few hundred bytes.
nlohmann::json slow_download_rule() {
    return {{"piece", 64}, {"interval", 0.3}};
}

} // namespace velmora::testing
