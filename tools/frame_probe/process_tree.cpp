/*
 * Adds up the processor time of a process and its descendants from one pass over /proc. The pass
 * fills a map from process id to parent and time, and a walk from the root then follows the parent
 * links downwards. The walk works on that map alone and opens no more files.
 */
#include "tools/frame_probe/process_tree.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace velmora::probe {
namespace {

struct ProcessTimes {
    pid_t parent = 0;
    double processor_ms = 0;
};

// Fields 4 (parent), 14 (utime) and 15 (stime) of /proc/PID/stat; the command name in field 2
// may hold spaces, so counting starts after its closing parenthesis.
bool read_stat(const std::filesystem::path& file, ProcessTimes& times) {
    std::FILE* in = std::fopen(file.c_str(), "r");
    if (!in) {
        return false;
    }
    char buffer[1024];
    std::size_t length = std::fread(buffer, 1, sizeof buffer - 1, in);
    std::fclose(in);
    buffer[length] = '\0';
    std::string text(buffer);
    // Searches from the end, since the name itself may contain a closing parenthesis, as in "(a)
    // b)".
    auto end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos) {
        return false;
    }
    int parent = 0;
    unsigned long user = 0;
    unsigned long system = 0;
    // The starred conversions skip the state and fields 5 to 13 and are not counted, so a complete
    // read returns 3.
    if (std::sscanf(text.c_str() + end_of_name + 1,
                    " %*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &parent, &user,
                    &system) != 3) {
        return false;
    }
    // At 100 ticks a second a tick is 10 ms, so 37 user and 5 system ticks give 420 ms.
    static const double tick_ms = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    times.parent = parent;
    times.processor_ms = static_cast<double>(user + system) * tick_ms;
    return true;
}

} // namespace

double tree_processor_ms(pid_t root) {
    std::map<pid_t, ProcessTimes> processes;
    std::error_code error;
    // With the error argument, a /proc that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        ProcessTimes times;
        // A process may end between the listing and this read; it is then left out of the sum.
        if (read_stat(entry.path() / "stat", times)) {
            processes[static_cast<pid_t>(std::stol(name))] = times;
        }
    }
    double total = 0;
    std::vector<pid_t> pending{root};
    while (!pending.empty()) {
        pid_t pid = pending.back();
        pending.pop_back();
        if (auto found = processes.find(pid); found != processes.end()) {
            total += found->second.processor_ms;
        }
        for (const auto& [child, times] : processes) {
            if (times.parent == pid) {
                pending.push_back(child);
            }
        }
    }
    return total;
}

} // namespace velmora::probe
