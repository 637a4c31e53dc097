#pragma once

// File-system operations whose failures carry the operating system's own description
// ("... (os error N)"). std::filesystem on Windows (libstdc++) reports many failures with errno
// values that do not match the Win32 code the user would look up, so every operation whose
// failure reaches a sentence goes through here.

#include "core/failure.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// Creates the folder and every missing folder above it; an existing folder is fine.
Described<void> create_folders(const std::filesystem::path& folder);

// Renames a file or folder. For files an existing target is replaced; for folders the target
// must not exist.
Described<void> rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file, or a folder with everything in it. A path that does not exist is fine.
Described<void> remove_tree(const std::filesystem::path& path);

// Reads a whole file.
Described<std::string> read_whole_file(const std::filesystem::path& path);

// Creates (or empties) a file and writes `bytes` into it.
Described<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// A file opened for writing from the start, created or emptied. Closing flushes the
// operating system's buffers to the file (not to the disk); the destructor closes quietly.
class FileWriter {
public:
    static Described<FileWriter> create(const std::filesystem::path& path);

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
