// Unpacking benchmark: our unpack_and_place side by side with `unzip -q` and `bsdtar -xf` on the
// same archives, each into a fresh folder, each tool in its own child process so that its wall
// time and peak memory are its own. Ours runs twice: as installs run it, with every unpacked file
// flushed to the disk before the rename into place, and without that flush, so the flush's cost
// shows beside the tools (which flush nothing). Not a test: it prints figures and never fails on
// time.
//
//   bench_unpack [WORK_FOLDER]     default: build/bench/unpack
//
// The archives are made on first use by bench/make_unpack_archives.py in WORK_FOLDER.

#include "core/unpack.h"
#include "core/utf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds = 0;
    double peak_rss_mib = 0;
    bool ok = false;
};

struct Archive {
    std::string name;
    std::uint64_t bytes = 0; // unpacked
    std::uint64_t files = 0;
};

// Runs argv in a child and measures it; the child's peak RSS comes from wait4.
Run run_child(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_rss_mib = usage.ru_maxrss / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

Run best(const Run& earlier, const Run& latest) {
    if (earlier.seconds == 0)
        return latest;
    Run run = earlier.seconds <= latest.seconds ? earlier : latest;
    run.peak_rss_mib = std::max(earlier.peak_rss_mib, latest.peak_rss_mib);
    run.ok = earlier.ok && latest.ok;
    return run;
}

constexpr std::string_view kFlushedChild = "--unpack-child";
constexpr std::string_view kUnflushedChild = "--unpack-child-unflushed";

// The child side of our own run: unpack and place, nothing else.
int unpack_here(const char* archive, const char* target, velmora::Durability durability) {
    velmora::NoProgress progress;
    const fs::path folder = velmora::path_from_utf8(target);
    auto root =
        velmora::unpack_and_place(velmora::UnpackRequest{"bench", velmora::path_from_utf8(archive),
                                                         folder.string() + ".partial", folder},
                                  progress, velmora::UnpackSettings{.durability = durability});
    if (!root) {
        std::fprintf(stderr, "%s\n", root.error().c_str());
        return 1;
    }
    return 0;
}

Archive measure_tree(const std::string& name, const fs::path& folder) {
    Archive archive{name};
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            archive.bytes += entry.file_size();
            ++archive.files;
        }
    return archive;
}

void print_row(const Archive& archive, const char* tool, const Run& run, double unzip_seconds) {
    const double mib = archive.bytes / double(1 << 20);
    std::printf("| %-7s | %-16s | %8.2f | %8.1f | %9.0f | %7.2f | %12.1f |%s\n",
                archive.name.c_str(), tool, run.seconds, mib / run.seconds,
                archive.files / run.seconds, run.seconds / unzip_seconds, run.peak_rss_mib,
                run.ok ? "" : " FAILED");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && argv[1] == kFlushedChild)
        return unpack_here(argv[2], argv[3], velmora::Durability::batch);
    if (argc == 4 && argv[1] == kUnflushedChild)
        return unpack_here(argv[2], argv[3], velmora::Durability::none);

    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path("build/bench/unpack");
    const fs::path script = fs::path(VELMORA_SOURCE_DIR) / "bench" / "make_unpack_archives.py";
    if (std::system(("python3 '" + script.string() + "' '" + work.string() + "'").c_str()) != 0)
        return 1;

    std::printf("| archive | tool             |   wall s |    MiB/s |   files/s | x unzip | peak "
                "RSS MiB |\n");
    std::printf("|---------|------------------|----------|----------|-----------|---------|--------"
                "------|\n");
    for (const char* name : {"mixed", "small"}) {
        const std::string zip = (work / (std::string(name) + ".zip")).string();
        const fs::path out = work / "out";
        auto fresh = [&] {
            fs::remove_all(out);
            fs::remove_all(out.string() + ".partial");
            ::sync();
        };

        // Each tool twice, in turn; the faster run counts, so a busy moment of the machine
        // does not decide the comparison.
        Run unzip, bsdtar, ours, unflushed;
        Archive archive;
        for (int round = 0; round < 2; ++round) {
            fresh();
            fs::create_directories(out);
            unzip = best(unzip, run_child({"unzip", "-q", "-o", zip, "-d", out.string()}));
            archive = measure_tree(name, out);

            fresh();
            fs::create_directories(out);
            bsdtar = best(bsdtar, run_child({"bsdtar", "-xf", zip, "-C", out.string()}));

            fresh();
            ours = best(
                ours, run_child({"/proc/self/exe", std::string(kFlushedChild), zip, out.string()}));
            fresh();
            unflushed = best(unflushed, run_child({"/proc/self/exe", std::string(kUnflushedChild),
                                                   zip, out.string()}));
            fresh();
        }

        print_row(archive, "unzip -q", unzip, unzip.seconds);
        print_row(archive, "bsdtar -xf", bsdtar, unzip.seconds);
        print_row(archive, "ours, no flush", unflushed, unzip.seconds);
        print_row(archive, "ours, flushed", ours, unzip.seconds);
    }
    return 0;
}
