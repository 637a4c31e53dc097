// Unpacks arbitrary bytes as a package into a temporary product folder, with small limits so a
// run stays quick, and stops the fuzzer if anything appears outside the product folder.

#include "core/placing/unpack.h"
#include "core/system/file_ops.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class NoReports final : public velmora::ProgressSink {
public:
    void report(const velmora::InstallProgress&) override {}
};

// Kept in plain storage so that removing it at exit never touches a destroyed object.
char g_work_folder[4096];

void remove_work_folder() {
    std::error_code ignored;
    fs::remove_all(g_work_folder, ignored);
}

const fs::path& work_folder() {
    static const fs::path folder = [] {
        fs::path path =
            fs::temp_directory_path() / ("velmora-fuzz-unpack-" + std::to_string(::getpid()));
        fs::create_directories(path);
        std::snprintf(g_work_folder, sizeof g_work_folder, "%s", path.c_str());
        std::atexit(remove_work_folder);
        return path;
    }();
    return folder;
}

// Everything under `root` must be the package itself or lie inside the product folder.
void check_nothing_escaped(const fs::path& root, const fs::path& archive, const fs::path& product) {
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path() != archive && entry.path() != product.parent_path())
            std::abort();
    for (const auto& entry : fs::directory_iterator(product.parent_path()))
        if (entry.path() != product)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    const fs::path& root = work_folder();
    const fs::path archive = root / "package.zip";
    const fs::path product = root / "apps" / "product";
    if (!write_whole_file(archive, std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();

    NoReports progress;
    UnpackSettings settings;
    settings.max_entries = 2000;
    settings.max_unpacked_bytes = 4u << 20;
    settings.durability = Durability::none; // a flush of the file system per input adds nothing
    (void)unpack_and_place(
        UnpackRequest{"product", archive, product / "1.0.partial", product / "1.0"}, progress,
        settings);

    if (fs::exists(product))
        check_nothing_escaped(root, archive, product);
    std::error_code ignored;
    fs::remove_all(root / "apps", ignored);
    return 0;
}
