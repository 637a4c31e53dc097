// A small child program for the process tests: it records how it was started in the file named by
// VELMORA_RECORD_FILE and exits with the code in VELMORA_EXIT_CODE (0 when unset). The record is
// UTF-8 fields, each ended by NUL: its own program name as given, its working folder, the kind
// of its standard input (GetFileType), whether the handle whose number VELMORA_PROBE_HANDLE holds
// is open in it ("open", "closed", or empty when unset), then its arguments as the C runtime
// split them.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

std::string to_utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring environment(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    return std::wstring(buffer, length < 32768 ? length : 0);
}

std::wstring working_folder() {
    wchar_t buffer[32768];
    const DWORD length = GetCurrentDirectoryW(32768, buffer);
    return std::wstring(buffer, length < 32768 ? length : 0);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::string record;
    auto add = [&](const std::string& field) { record += field + '\0'; };
    add(to_utf8(argv[0]));
    add(to_utf8(working_folder()));
    add(std::to_string(GetFileType(GetStdHandle(STD_INPUT_HANDLE))));
    const std::wstring probe = environment(L"VELMORA_PROBE_HANDLE");
    if (probe.empty()) {
        add("");
    } else {
        const auto value = static_cast<std::uintptr_t>(std::wcstoull(probe.c_str(), nullptr, 10));
        DWORD flags = 0;
        add(GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? "open" : "closed");
    }
    for (int i = 1; i < argc; ++i)
        add(to_utf8(argv[i]));

    const std::wstring target = environment(L"VELMORA_RECORD_FILE");
    if (!target.empty()) {
        const std::wstring temporary = target + L".tmp";
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 90;
        DWORD written = 0;
        WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
        CloseHandle(file);
        // The test polls for the file; it must appear whole.
        if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            return 91;
    }
    const std::wstring code = environment(L"VELMORA_EXIT_CODE");
    return code.empty() ? 0 : static_cast<int>(std::wcstoul(code.c_str(), nullptr, 10));
}
