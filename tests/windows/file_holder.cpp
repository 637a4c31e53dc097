// Stands in for a running program in the setup tests: a running program's file cannot be opened
// for writing, and this holds a file the same way (read and delete shared, write refused).
//   file_holder PATH SECONDS
// Writes "holding" to standard output once the file is held, releases it after SECONDS and
// exits with 0; exits with 1 when the file cannot be opened.

#include <cstdio>
#include <cwchar>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstod(argv[2], nullptr) * 1000));
    CloseHandle(file);
    return 0;
}
