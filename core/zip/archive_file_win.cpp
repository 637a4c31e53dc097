#include "core/system/long_path.h"
#include "core/system/os_error.h"
#include "core/zip/zip_source.h"

#include <algorithm>
#include <windows.h>

namespace velmora {

struct ArchiveFile::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

ArchiveFile::ArchiveFile(std::unique_ptr<Handle> handle, std::uint64_t size)
    : m_handle(std::move(handle)), m_size(size) {}
ArchiveFile::ArchiveFile(ArchiveFile&&) noexcept = default;
ArchiveFile& ArchiveFile::operator=(ArchiveFile&&) noexcept = default;

ArchiveFile::~ArchiveFile() {
    if (m_handle && m_handle->file != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle->file);
}

Described<ArchiveFile> ArchiveFile::open(const std::filesystem::path& path) {
    // Other readers may share the verified package; nobody may change it while it is unpacked.
    HANDLE file =
        CreateFileW(windows_api_path(path.native()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(describe_last_os_error());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        auto failure = fail(describe_last_os_error());
        CloseHandle(file);
        return failure;
    }
    return ArchiveFile(std::make_unique<Handle>(Handle{file}),
                       static_cast<std::uint64_t>(size.QuadPart));
}

Described<std::size_t> ArchiveFile::read_at(std::uint64_t offset, std::span<char> buffer) const {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(m_handle->file, buffer.data() + done, chunk, &got, &position)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return fail(describe_last_os_error());
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace velmora
