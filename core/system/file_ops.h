#pragma once

// File-system operations whose failures carry the operating system's own description
// ("... (os error N)"). std::filesystem on Windows (libstdc++) reports many failures with errno
// values that do not match the Win32 code the user would look up, so every operation whose
// failure reaches a sentence goes through here.

#include "core/failure.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// On Windows, paths of any length are accepted (see core/system/long_path.h); renames and deletions
// that meet a file held open by another program (a virus scanner, an indexer, a reader of the
// same file) are retried for a few hundred milliseconds before the real error is reported.

// Whether anything (a file, a folder, a link) has this name; false also when it cannot be told.
bool path_exists(const std::filesystem::path& path);

// Creates the folder and every missing folder above it; an existing folder is fine.
Described<void> create_folders(const std::filesystem::path& folder);

// Renames a file or folder. For files an existing target is replaced; for folders the target
// must not exist.
Described<void> rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Replaces the file `to` with the file `from` in one step, as rename_path does. On Windows 10 and
// later a reader that opened `to` with delete sharing does not hold the replacement up (the old
// file's name goes at once, the reader keeps reading the old content); where the system or the
// file system does not offer that, readers are waited out as rename_path does.
Described<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file, or a folder with everything in it. A path that does not exist is fine. Goes
// on past entries it cannot remove (a locked file, a folder without permission), so everything
// that can go is gone, and then fails with the first failure's description. A link to a folder
// is removed itself, never followed.
Described<void> remove_tree(const std::filesystem::path& path);

// One entry of a folder listing. A link (or junction) counts as neither file nor folder.
struct FolderEntry {
    enum class Kind { file, folder, other };
    std::filesystem::path name; // the entry's name alone
    Kind kind = Kind::other;
};

// The entries of a folder, "." and ".." left out, in the order the system gives them.
Described<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder);

// Reads a whole file. Other programs may rename or delete the file while it is being read
// (on Windows it is opened with delete sharing), so a reader never makes a rename fail.
Described<std::string> read_whole_file(const std::filesystem::path& path);

// Like read_whole_file, but a file that does not exist (nor its folder) gives nothing instead
// of a failure, so callers can tell "missing" from "could not be read".
Described<std::optional<std::string>> read_file_if_present(const std::filesystem::path& path);

// Makes the entries of a folder (a rename into it) durable on the disk. On Windows the file
// system journals its folders itself, so this does nothing there.
Described<void> sync_folder(const std::filesystem::path& folder);

// Whether a file written with FileWriter must reach the disk together with the other files of its
// batch (see flush_written_batch), or at the operating system's own pace.
enum class Durability { none, batch };

// Makes every file written with Durability::batch durable, with the folders that name them, so a
// rename that makes them visible can never reach the disk before their contents do. On Linux one
// syncfs of the file system that holds `folder`: a single flush for hundreds of files, where a
// flush per file costs a disk round trip each. On Windows each such file was flushed when it was
// closed (there is no call for a whole volume without administrator rights) and NTFS journals
// its folders, so nothing is left to do. Fails with the operating system's description.
Described<void> flush_written_batch(const std::filesystem::path& folder);

// Creates (or empties) a file and writes `bytes` into it.
Described<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// A file opened for writing from the start, created or emptied. Closing flushes the
// operating system's buffers to the file (not to the disk, except for a file of a batch on
// Windows: see flush_written_batch); the destructor closes quietly.
class FileWriter {
public:
    static Described<FileWriter> create(const std::filesystem::path& path,
                                        Durability durability = Durability::none);

    FileWriter(FileWriter&&) noexcept;
    FileWriter& operator=(FileWriter&&) noexcept;
    ~FileWriter();

    Described<void> write(std::string_view bytes);
    // Flushes the data to the disk.
    Described<void> sync();
    Described<void> close();

    std::uint64_t bytes_written() const { return m_written; }

private:
    struct Handle;
    explicit FileWriter(std::unique_ptr<Handle> handle);

    std::unique_ptr<Handle> m_handle;
    std::uint64_t m_written = 0;
};

} // namespace velmora
