#include "core/text/utf.h"

namespace velmora {

// Paths on Linux are bytes, which the launcher writes and reads as UTF-8.
std::string path_to_utf8(const std::filesystem::path& path) {
    return path.native();
}

} // namespace velmora
