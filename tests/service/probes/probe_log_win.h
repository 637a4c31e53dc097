#pragma once

// What both probes share: appending UTF-8 lines to the log file an environment variable names.

#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

inline std::string probe_utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// Appends `lines` to the file named by `variable`; false when there is no such file to write.
inline bool probe_append(const wchar_t* variable, const std::vector<std::wstring>& lines) {
    const wchar_t* log = _wgetenv(variable);
    if (!log)
        return false;
    FILE* out = _wfopen(log, L"ab");
    if (!out)
        return false;
    for (const auto& line : lines) {
        const std::string bytes = probe_utf8(line) + "\n";
        fwrite(bytes.data(), 1, bytes.size(), out);
    }
    return fclose(out) == 0;
}
