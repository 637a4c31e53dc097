// Stands in for another program holding a file or folder open in the Windows tests.
//   file_holder PATH SECONDS [exclusive]
// By default the path is held as a running program holds its file: read and delete shared, write
// refused. With "exclusive" delete is not shared either, as a virus scanner or a reader may do:
// then even renaming the file or folder fails while it is held. Writes "holding" to standard
// output once the path is held, releases it after SECONDS and exits with 0; exits with 1 when the
// path cannot be opened.

#include <cstdio>
#include <cwchar>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4)
        return 2;
    const bool exclusive = argc == 4 && std::wcscmp(argv[3], L"exclusive") == 0;
    const DWORD share = exclusive ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_DELETE;
    // Backup semantics let the same call open a folder.
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstod(argv[2], nullptr) * 1000));
    CloseHandle(file);
    return 0;
}
