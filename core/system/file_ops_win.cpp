#include "core/system/file_ops.h"
#include "core/system/long_path.h"
#include "core/system/os_error.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>
#include <windows.h>

namespace velmora {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> last_failure() {
    return fail(describe_last_os_error());
}

// Every path reaches Windows through here, so long paths work everywhere.
std::wstring api(const fs::path& path) {
    return windows_api_path(path.native());
}

// Another program holding a file open (a virus scanner, an indexer, a reader without delete
// sharing) makes renames and deletions fail for a moment with these codes. Waiting a little in
// growing steps, as robust Windows tools do, rides over that; ~310 ms in all before the real
// error is reported.
constexpr std::array<DWORD, 5> kRetryWaitsMs = {10, 20, 40, 80, 160};

bool is_passing_lock(DWORD error, bool folder_removal) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION ||
           // A file inside that was deleted while open stays until its last handle closes.
           (folder_removal && error == ERROR_DIR_NOT_EMPTY);
}

// Runs `operation` (a Win32 call returning BOOL) until it succeeds, fails for another reason,
// or the waits are used up. GetLastError() is that of the last attempt.
template <typename Operation>
bool with_retries(Operation operation, bool folder_removal = false) {
    for (const DWORD wait : kRetryWaitsMs) {
        if (operation())
            return true;
        if (!is_passing_lock(GetLastError(), folder_removal))
            return false;
        Sleep(wait);
    }
    return operation();
}

// FileRenameInfoEx (Windows 10 1607 and later); mingw-w64's headers leave it out of the
// enumeration.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames `source` over `target` with POSIX semantics: the target's name is taken over at once
// even while readers that share delete keep the old file open, where a plain replacing rename
// fails with "access denied" until the last of them closes it. GetLastError() tells why not.
bool replace_with_posix_semantics(const std::wstring& source, const std::wstring& target) {
    HANDLE file = CreateFileW(source.c_str(), DELETE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::size_t name_bytes = target.size() * sizeof(wchar_t);
    // The structure ends in the new name; the buffer holds both, aligned for the structure.
    std::vector<std::uint64_t> buffer(
        (offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t) + 7) / 8);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = FILE_RENAME_FLAG_POSIX_SEMANTICS | FILE_RENAME_FLAG_REPLACE_IF_EXISTS;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(info->FileName, target.c_str(), name_bytes);
    const BOOL renamed = SetFileInformationByHandle(
        file, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t)));
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return renamed;
}

// Codes with which older Windows versions (before 1607), Wine and file systems without POSIX
// renames (FAT, many network shares) turn the request down.
bool is_refused_request(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION;
}

// One attempt at replacing: the POSIX rename, or the plain one where that is turned down.
bool replace_once(const std::wstring& source, const std::wstring& target) {
    if (replace_with_posix_semantics(source, target))
        return true;
    if (!is_refused_request(GetLastError()))
        return false;
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

DWORD attributes_of(const fs::path& path) {
    return GetFileAttributesW(api(path).c_str());
}

bool is_folder(const fs::path& path) {
    const DWORD attributes = attributes_of(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void remove_folder_contents(const fs::path& folder, Described<void>& first);

// Removes what can be removed at and below `path`; the first failure is kept in `first`.
void remove_entry(const fs::path& path, DWORD attributes, Described<void>& first) {
    const std::wstring native = api(path);
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(native.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    bool removed = false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A junction or symbolic link to a folder is removed itself, never followed.
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            remove_folder_contents(path, first);
        removed = with_retries([&] { return RemoveDirectoryW(native.c_str()); }, true);
    } else {
        removed = with_retries([&] { return DeleteFileW(native.c_str()); });
    }
    if (!removed && first)
        first = last_failure();
}

void remove_folder_contents(const fs::path& folder, Described<void>& first) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(api(folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND && first)
            first = last_failure();
        return;
    }
    // The names are gathered first, so removing entries never disturbs the search.
    std::vector<std::pair<std::wstring, DWORD>> children;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            children.emplace_back(found.cFileName, found.dwFileAttributes);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const auto& [name, attributes] : children)
        remove_entry(folder / name, attributes, first);
}

HANDLE open_for_reading(const fs::path& path) {
    // Delete sharing lets the launcher replace the file by rename while anyone reads it.
    return CreateFileW(api(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads an open file to its end and closes it.
Described<std::string> read_to_end(HANDLE file) {
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            auto failure = last_failure();
            CloseHandle(file);
            return failure;
        }
        if (got == 0)
            break;
        content.append(buffer, got);
    }
    CloseHandle(file);
    return content;
}

} // namespace

bool path_exists(const fs::path& path) {
    return attributes_of(path) != INVALID_FILE_ATTRIBUTES;
}

Described<void> create_folders(const fs::path& folder) {
    if (folder.empty() || is_folder(folder))
        return {};
    if (folder.has_parent_path() && folder.parent_path() != folder)
        if (auto parent = create_folders(folder.parent_path()); !parent)
            return parent;
    if (!CreateDirectoryW(api(folder).c_str(), nullptr)) {
        if (GetLastError() == ERROR_ALREADY_EXISTS && is_folder(folder))
            return {};
        return last_failure();
    }
    return {};
}

Described<void> rename_path(const fs::path& from, const fs::path& to) {
    const std::wstring source = api(from);
    const std::wstring target = api(to);
    if (!with_retries(
            [&] { return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING); }))
        return last_failure();
    return {};
}

Described<void> replace_file(const fs::path& from, const fs::path& to) {
    const std::wstring source = api(from);
    const std::wstring target = api(to);
    // A reader without delete sharing blocks even a POSIX rename; it is waited out like any
    // other, and so are readers where the system offers only the plain rename.
    if (!with_retries([&] { return replace_once(source, target); }))
        return last_failure();
    return {};
}

Described<void> remove_tree(const fs::path& path) {
    const DWORD attributes = attributes_of(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {};
        return fail(describe_os_error(static_cast<int>(error)));
    }
    Described<void> first;
    remove_entry(path, attributes, first);
    return first;
}

Described<std::vector<FolderEntry>> list_folder(const fs::path& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(api(folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return last_failure(); // even an empty folder lists "." and ".."
    std::vector<FolderEntry> entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const DWORD attributes = found.dwFileAttributes;
        const auto kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? FolderEntry::Kind::other
                          : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? FolderEntry::Kind::folder
                                                                      : FolderEntry::Kind::file;
        entries.push_back({fs::path(std::wstring(name)), kind});
    } while (FindNextFileW(search, &found));
    const DWORD ended = GetLastError();
    FindClose(search);
    if (ended != ERROR_NO_MORE_FILES)
        return fail(describe_os_error(static_cast<int>(ended)));
    return entries;
}

Described<std::string> read_whole_file(const fs::path& path) {
    HANDLE file = open_for_reading(path);
    if (file == INVALID_HANDLE_VALUE)
        return last_failure();
    return read_to_end(file);
}

Described<std::optional<std::string>> read_file_if_present(const fs::path& path) {
    HANDLE file = open_for_reading(path);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        return fail(describe_os_error(static_cast<int>(error)));
    }
    auto content = read_to_end(file);
    if (!content)
        return fail(std::move(content.error()));
    return std::optional<std::string>(std::move(*content));
}

Described<void> flush_written_batch(const fs::path&) {
    // Each file of the batch was flushed as it was closed (FileWriter::close).
    return {};
}

Described<void> sync_folder(const fs::path&) {
    // NTFS journals folder changes itself; a rename is durable once the journal is written.
    return {};
}

struct FileWriter::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    Durability durability = Durability::none;
};

FileWriter::FileWriter(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
FileWriter::FileWriter(FileWriter&&) noexcept = default;
FileWriter& FileWriter::operator=(FileWriter&&) noexcept = default;

FileWriter::~FileWriter() {
    if (m_handle && m_handle->file != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle->file);
}

Described<FileWriter> FileWriter::create(const fs::path& path, Durability durability) {
    HANDLE file = CreateFileW(api(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return last_failure();
    return FileWriter(std::make_unique<Handle>(Handle{file, durability}));
}

Described<void> FileWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD put = 0;
        if (!WriteFile(m_handle->file, bytes.data(), chunk, &put, nullptr))
            return last_failure();
        bytes.remove_prefix(put);
        m_written += put;
    }
    return {};
}

Described<void> FileWriter::sync() {
    if (!FlushFileBuffers(m_handle->file))
        return last_failure();
    return {};
}

Described<void> FileWriter::close() {
    HANDLE file = std::exchange(m_handle->file, INVALID_HANDLE_VALUE);
    // Windows has no flush of a whole volume for ordinary users, so a file of a batch is
    // flushed on its own before it is closed.
    if (m_handle->durability == Durability::batch && !FlushFileBuffers(file)) {
        auto failure = last_failure();
        CloseHandle(file);
        return failure;
    }
    if (!CloseHandle(file))
        return last_failure();
    return {};
}

} // namespace velmora
