/*
 * Does its work through Win32 calls and turns the thread's last error into text at the point of
 * failure. Removal is a mutual recursion: remove_entry empties a folder through
 * remove_folder_contents, which hands the entries back to it, and the first failure ends the walk.
 * FileWriter holds one HANDLE from create to close; write and sync need it open.
 */
#include "core/file_ops.h"
#include "core/os_error.h"

#include <windows.h>

namespace velmora {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> last_failure() {
    return fail(describe_last_os_error());
}

bool is_folder(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Described<void> remove_folder_contents(const fs::path& folder);

Described<void> remove_entry(const fs::path& path, DWORD attributes) {
    // Windows refuses to delete a read-only file. The result is not checked, since a change that
    // failed shows up in the delete below.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A junction or symbolic link to a folder is removed itself, never followed.
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            if (auto emptied = remove_folder_contents(path); !emptied)
                return emptied;
        if (!RemoveDirectoryW(path.c_str()))
            return last_failure();
        return {};
    }
    if (!DeleteFileW(path.c_str()))
        return last_failure();
    return {};
}

Described<void> remove_folder_contents(const fs::path& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return {};
        return last_failure();
    }
    Described<void> result;
    do {
        const std::wstring_view name = found.cFileName;
        // Following these would recurse without end or delete from the parent folder. In a
        // do-while, continue still runs the condition, so the search moves on.
        if (name == L"." || name == L"..")
            continue;
        result = remove_entry(folder / found.cFileName, found.dwFileAttributes);
    } while (result && FindNextFileW(search, &found));
    FindClose(search);
    return result;
}

} // namespace

Described<void> create_folders(const fs::path& folder) {
    if (folder.empty() || is_folder(folder))
        return {};
    // Climbs to the first folder that exists, then creates on the way back: with only C:\a
    // present, C:\a\b\c makes b, then c. The comparison stops the climb at a root, which is its
    // own parent.
    if (folder.has_parent_path() && folder.parent_path() != folder)
        if (auto parent = create_folders(folder.parent_path()); !parent)
            return parent;
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        // Another process may have made the folder since the check above; a file of that name is
        // still a failure.
        if (GetLastError() == ERROR_ALREADY_EXISTS && is_folder(folder))
            return {};
        return last_failure();
    }
    return {};
}

Described<void> rename_path(const fs::path& from, const fs::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return last_failure();
    return {};
}

Described<void> remove_tree(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // The second code means a folder above is missing, so there is nothing to remove either.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {};
        return fail(describe_os_error(static_cast<int>(error)));
    }
    return remove_entry(path, attributes);
}

Described<std::string> read_whole_file(const fs::path& path) {
    // Sharing writes lets this open a file that a FileWriter still holds; without delete sharing,
    // the file cannot be renamed or deleted during the read.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return last_failure();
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

struct FileWriter::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

FileWriter::FileWriter(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
FileWriter::FileWriter(FileWriter&&) noexcept = default;
FileWriter& FileWriter::operator=(FileWriter&&) noexcept = default;

FileWriter::~FileWriter() {
    if (m_handle && m_handle->file != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle->file);
}

Described<FileWriter> FileWriter::create(const fs::path& path) {
    // Others may read the file meanwhile, but a second writer is refused.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return last_failure();
    return FileWriter(std::make_unique<Handle>(Handle{file}));
}

Described<void> FileWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile counts in 32 bits. Cutting at 1 GiB keeps the cast exact: 4 GiB would become 0
        // and the loop would never advance. 2.5 GiB is offered as 1, 1 and 0.5.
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
    // The handle is given up before CloseHandle, so the destructor leaves it alone whatever the
    // outcome.
    HANDLE file = std::exchange(m_handle->file, INVALID_HANDLE_VALUE);
    if (!CloseHandle(file))
        return last_failure();
    return {};
}

} // namespace velmora
