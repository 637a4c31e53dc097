// Stands in for a product's program in the Windows service suites: appends its working folder
// and then each argument, one per line, to the file named by VELMORA_TEST_LAUNCH_LOG.

#include "tests/service/probes/probe_log_win.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> lines;
    wchar_t folder[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    lines.emplace_back(folder, length);
    for (int i = 1; i < argc; ++i)
        lines.emplace_back(argv[i]);
    return probe_append(L"VELMORA_TEST_LAUNCH_LOG", lines) ? 0 : 1;
}
