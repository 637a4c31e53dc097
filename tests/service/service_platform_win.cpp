#include "core/text/utf_win.h"
#include "tests/service/service_platform.h"

#include <cstdlib>

namespace velmora::testing {

void set_test_variable(const std::string& name, const std::filesystem::path& value) {
    _wputenv_s(utf8_to_wide(name).c_str(), value.c_str());
}

// The published programs are the static probe .exe files: packages of a few hundred kilobytes.
nlohmann::json slow_download_rule() {
    return {{"piece", 32 * 1024}, {"interval", 0.3}};
}

} // namespace velmora::testing
