/*
 * Reads a file in blocks through a Win32 handle that passes from open() into a heap-allocated
 * Handle, whose destructor closes it. Successive read() calls continue at the handle's own file
 * position, so they walk through the file from its start.
 */
#include "core/system/file_reader.h"
#include "core/system/long_path.h"
#include "core/system/os_error.h"

#include <algorithm>
#include <windows.h>

namespace velmora {

struct FileReader::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

FileReader::FileReader(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;
FileReader::~FileReader() = default;

Described<FileReader> FileReader::open(const std::filesystem::path& path) {
    // Others may keep reading or writing the file; reading it never blocks them.
    HANDLE file = CreateFileW(windows_api_path(path.native()).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(describe_last_os_error());
    auto handle = std::make_unique<Handle>();
    handle->file = file;
    return FileReader(std::move(handle));
}

Described<std::size_t> FileReader::read(char* buffer, std::size_t size) {
    DWORD got = 0;
    // ReadFile takes a 32-bit count, so larger sizes are capped at 1 GiB. With the cast alone, a
    // request for 4 GiB would become 0 and its result would look like the end of the file.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(m_handle->file, buffer, wanted, &got, nullptr))
        return fail(describe_last_os_error());
    return static_cast<std::size_t>(got);
}

} // namespace velmora
