#pragma once

// Descriptions of operating-system failures, in the one form the launcher shows them:
// the system's own message followed by " (os error {code})", for example
// "No such file or directory (os error 2)" on Linux or "The system cannot find the file
// specified. (os error 2)" on Windows. Callers put the description into their own sentence.

#include <string>
#include <system_error>

namespace velmora {

// The description of a native error code: errno on Linux, a Win32 error code on Windows.
std::string describe_os_error(int code);

// The description of an error_code from the standard library (std::filesystem, streams).
// System-category codes are native codes; generic (errno) codes are mapped to the native
// code that means the same thing where the platforms differ.
std::string describe_os_error(const std::error_code& error);

// The description of the calling thread's last error: errno, or GetLastError() on Windows.
std::string describe_last_os_error();

// The native code of the calling thread's last error, for callers that branch on it.
int last_os_error_code();

} // namespace velmora
