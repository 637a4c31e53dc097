#include "core/system/file_ops.h"

namespace velmora {

Described<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
    auto file = FileWriter::create(path);
    if (!file)
        return fail(file.error());
    if (auto written = file->write(bytes); !written)
        return written;
    return file->close();
}

} // namespace velmora
