#include "src/service/executable_permission.h"

namespace velmora {

// Windows decides by the file's extension; there is no permission to grant.
void allow_execution(const std::filesystem::path&) {}

} // namespace velmora
