#pragma once

// A file opened for reading from the start, block by block, with failures described by the
// operating system ("... (os error N)"). The counterpart of FileWriter for files too large to
// read whole.

#include "core/failure.h"

#include <cstddef>
#include <filesystem>
#include <memory>

namespace velmora {

class FileReader {
public:
    static Described<FileReader> open(const std::filesystem::path& path);

    FileReader(FileReader&&) noexcept;
    FileReader& operator=(FileReader&&) noexcept;
    ~FileReader();

    // Reads up to `size` bytes; 0 means the end of the file.
    Described<std::size_t> read(char* buffer, std::size_t size);

private:
    struct Handle;
    explicit FileReader(std::unique_ptr<Handle> handle);

    std::unique_ptr<Handle> m_handle;
};

} // namespace velmora
