#include "core/system/os_error.h"

#include <cerrno>
#include <cstring>

namespace velmora {

std::string describe_os_error(int code) {
    // strerror_r in its GNU form may return a static string instead of filling the buffer.
    char buffer[256] = {};
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::string describe_os_error(const std::error_code& error) {
    return describe_os_error(error.value());
}

int last_os_error_code() {
    return errno;
}

std::string describe_last_os_error() {
    return describe_os_error(last_os_error_code());
}

} // namespace velmora
