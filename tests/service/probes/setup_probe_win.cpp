// Stands in for a setup program in the Windows service suites: appends "setup ran" to the file
// named by VELMORA_TEST_SETUP_LOG, waits, and exits with the given code. Exit code and wait are
// the last line of its own file ("velmora-setup CODE SECONDS", appended by publish_release.py),
// so each published setup carries its own behaviour and hash.

#include "tests/service/probes/probe_log_win.h"

#include <fstream>
#include <iterator>

namespace {

struct Behaviour {
    int exit_code = 0;
    double seconds = 0;
};

Behaviour read_own_behaviour() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::ifstream in(self, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    Behaviour behaviour;
    const auto line = bytes.rfind("\nvelmora-setup ");
    if (line != std::string::npos)
        std::sscanf(bytes.c_str() + line, "\nvelmora-setup %d %lf", &behaviour.exit_code,
                    &behaviour.seconds);
    return behaviour;
}

} // namespace

int wmain() {
    const Behaviour behaviour = read_own_behaviour();
    probe_append(L"VELMORA_TEST_SETUP_LOG", {L"setup ran"});
    Sleep(static_cast<DWORD>(behaviour.seconds * 1000));
    return behaviour.exit_code;
}
