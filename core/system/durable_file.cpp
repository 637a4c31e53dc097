#include "core/system/durable_file.h"

#include "core/system/file_ops.h"
#include "core/system/os_error.h"

#include <string>
#include <system_error>

namespace velmora {
namespace fs = std::filesystem;
namespace {

// The first of {file}.damaged, {file}.damaged.1, ... that names nothing yet.
Described<fs::path> free_damaged_name(const fs::path& file) {
    const fs::path base = fs::path(file).concat(".damaged");
    for (unsigned suffix = 0;; ++suffix) {
        fs::path candidate = base;
        if (suffix > 0)
            candidate.concat("." + std::to_string(suffix));
        std::error_code error;
        const auto status = fs::symlink_status(candidate, error);
        if (status.type() == fs::file_type::not_found)
            return candidate;
        if (error)
            return fail(describe_os_error(error));
    }
}

// A damaged file is renamed out of the way rather than replaced, so that a person (or a later
// version of the launcher) can still recover what is in it.
Described<void> set_aside(const fs::path& file) {
    auto aside = free_damaged_name(file);
    if (!aside)
        return fail(aside.error());
    return rename_path(file, *aside);
}

// The new content goes to the disk before it takes the file's name: a rename that reaches the
// disk before the data would leave an empty file after a power cut.
Described<void> write_durably(const fs::path& file, std::string_view text) {
    auto writer = FileWriter::create(file);
    if (!writer)
        return fail(std::move(writer.error()));
    if (auto written = writer->write(text); !written)
        return written;
    if (auto synced = writer->sync(); !synced)
        return synced;
    return writer->close();
}

} // namespace

Described<void> replace_file_durably(const fs::path& file, std::string_view text,
                                     OldFile old_file) {
    if (file.has_parent_path())
        if (auto created = create_folders(file.parent_path()); !created)
            return created;
    const fs::path temporary = fs::path(file).concat(".tmp");
    if (auto written = write_durably(temporary, text); !written)
        return written;
    if (old_file == OldFile::set_aside)
        if (auto aside = set_aside(file); !aside)
            return aside;
    if (auto renamed = replace_file(temporary, file); !renamed)
        return renamed;
    // The new file is in place; a folder that cannot be flushed does not make it less so.
    (void)sync_folder(file.has_parent_path() ? file.parent_path() : fs::path("."));
    return {};
}

} // namespace velmora
