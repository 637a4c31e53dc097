#include "src/service/executable_permission.h"

#include <system_error>

namespace velmora {

void allow_execution(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    auto status = fs::status(file, error);
    if (error || !fs::is_regular_file(status))
        return;
    // Execute follows read: whoever may read the program may run it, nobody else gains access.
    auto permissions = status.permissions();
    auto add = fs::perms::owner_exec;
    if ((permissions & fs::perms::group_read) != fs::perms::none)
        add |= fs::perms::group_exec;
    if ((permissions & fs::perms::others_read) != fs::perms::none)
        add |= fs::perms::others_exec;
    fs::permissions(file, add, fs::perm_options::add, error);
}

} // namespace velmora
