// Unpacking benchmark. Prints two tables, each from runs made in turns, round after round, so a
// busy moment of the shared machine slows every way alike:
//   - the flush's cost: ours as installs run it (every unpacked file on the disk before the rename
//     into place) beside ours without that flush, on the same archives;
//   - small files (1,000, 20,000 and 200,000 of them): ours as installs run it beside `unzip -q`
//     and `bsdtar -xf`, which flush nothing.
// Each way runs in its own child process, into a fresh folder, after a sync, so its wall time and
// peak memory are its own and no earlier run's writes are charged to it. A ratio compares two ways
// within one round; the tables give the median of those ratios and their spread (lowest to
// highest). Not a test: it prints figures and never fails on time.
//
//   bench_unpack [--rounds N] [--quick] [WORK_FOLDER]     default folder: build/bench/unpack
//
// --rounds N sets every table's rounds (default 5, and 3 for 200,000 files); --quick leaves out the
// 200,000 files, which take most of a full run's time. The archives are made on first use
// by bench/make_unpack_archives.py in WORK_FOLDER and kept there.

#include "core/placing/unpack.h"
#include "core/text/utf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

// Runs argv in a child and measures it; the child's peak RSS comes from wait4.
Run run_child(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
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
    run.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

constexpr std::string_view kFlushedChild = "--unpack-child";
constexpr std::string_view kUnflushedChild = "--unpack-child-unflushed";

// The child side of our own runs: unpack and place, nothing else.
int unpack_here(const char* archive, const char* target, velmora::Durability durability) {
    velmora::NoProgress progress;
    const fs::path folder = velmora::path_from_utf8(target);
    auto root =
        velmora::unpack_and_place(velmora::UnpackRequest{"bench", velmora::path_from_utf8(archive),
                                                         folder.string() + ".partial", folder},
                                  progress, velmora::UnpackSettings{.durability = durability});
    if (!root) {
        std::fprintf(stderr, "%s\n", root.error().text.c_str());
        return 1;
    }
    return 0;
}

// One way of unpacking: its name in the tables and its command line for an archive and a folder.
// The tools unpack into a folder that exists; ours creates its own.
struct Way {
    std::string name;
    std::vector<std::string> (*command)(const std::string& zip, const std::string& out);
    bool wants_folder = false;
};

std::vector<std::string> ours_flushed(const std::string& zip, const std::string& out) {
    return {"/proc/self/exe", std::string(kFlushedChild), zip, out};
}
std::vector<std::string> ours_unflushed(const std::string& zip, const std::string& out) {
    return {"/proc/self/exe", std::string(kUnflushedChild), zip, out};
}
std::vector<std::string> unzip(const std::string& zip, const std::string& out) {
    return {"unzip", "-q", "-o", zip, "-d", out};
}
std::vector<std::string> bsdtar(const std::string& zip, const std::string& out) {
    return {"bsdtar", "-xf", zip, "-C", out};
}

const Way kOurs{"ours", ours_flushed};
const Way kOursUnflushed{"ours, no flush", ours_unflushed};
const Way kUnzip{"unzip -q", unzip, true};
const Way kBsdtar{"bsdtar -xf", bsdtar, true};

struct Tree {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
};

Tree measure_tree(const fs::path& folder) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            tree.bytes += entry.file_size();
            ++tree.files;
        }
    return tree;
}

// Every way's runs on one archive, round by round (runs[way][round]), and what it unpacks to.
struct Rounds {
    std::vector<std::vector<Run>> runs;
    Tree tree;
    bool failed = false;
};

// Runs every way once per round, starting each round one way further along.
Rounds run_in_turns(const fs::path& zip, const fs::path& work, const std::vector<Way>& ways,
                    int rounds) {
    const fs::path out = work / "out";
    auto fresh = [&] {
        fs::remove_all(out);
        fs::remove_all(out.string() + ".partial");
        ::sync();
    };
    Rounds result;
    result.runs.resize(ways.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < ways.size(); ++turn) {
            const std::size_t index = (turn + static_cast<std::size_t>(round)) % ways.size();
            fresh();
            if (ways[index].wants_folder)
                fs::create_directories(out);
            const Run run = run_child(ways[index].command(zip.string(), out.string()));
            result.failed = result.failed || !run.ok;
            if (run.ok && result.tree.files == 0)
                result.tree = measure_tree(out);
            result.runs[index].push_back(run);
        }
    }
    fresh();
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Field>
std::vector<double> column(const std::vector<Run>& runs, Field field) {
    std::vector<double> values;
    values.reserve(runs.size());
    for (const Run& run : runs)
        values.push_back(field(run));
    return values;
}

std::vector<double> seconds_of(const std::vector<Run>& runs) {
    return column(runs, [](const Run& run) { return run.seconds; });
}

// "median [lowest-highest]" of a's time over b's time in the same round.
std::string paired_ratio(const std::vector<Run>& a, const std::vector<Run>& b) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < a.size() && round < b.size(); ++round)
        ratios.push_back(a[round].seconds / b[round].seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", median(ratios),
                  *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end()));
    return text;
}

// The median of a's time minus b's time in the same round, in milliseconds.
double paired_extra_ms(const std::vector<Run>& a, const std::vector<Run>& b) {
    std::vector<double> extra;
    for (std::size_t round = 0; round < a.size() && round < b.size(); ++round)
        extra.push_back((a[round].seconds - b[round].seconds) * 1000);
    return median(extra);
}

struct Options {
    std::optional<int> rounds;
    bool quick = false;
    fs::path work = "build/bench/unpack";
};

void print_flush_table(const Options& options) {
    const int rounds = options.rounds.value_or(5);
    std::printf("The flush's cost: ours with every file flushed before the rename into place, and "
                "without; %d rounds in turns\n\n",
                rounds);
    std::printf("| archive    |  files |    MiB | no flush s | flushed s | flushed/no flush   | "
                "extra ms |\n");
    std::printf("|------------|--------|--------|------------|-----------|--------------------|---"
                "-------|\n");
    for (const char* name : {"small_20k", "large"}) {
        const fs::path zip = options.work / (std::string(name) + ".zip");
        const Rounds result = run_in_turns(zip, options.work, {kOurs, kOursUnflushed}, rounds);
        const auto& flushed = result.runs[0];
        const auto& unflushed = result.runs[1];
        std::printf("| %-10s | %6llu | %6.1f | %10.2f | %9.2f | %-18s | %8.0f |%s\n", name,
                    static_cast<unsigned long long>(result.tree.files),
                    static_cast<double>(result.tree.bytes) / (1 << 20),
                    median(seconds_of(unflushed)), median(seconds_of(flushed)),
                    paired_ratio(flushed, unflushed).c_str(), paired_extra_ms(flushed, unflushed),
                    result.failed ? " FAILED" : "");
        std::fflush(stdout);
    }
}

void print_small_files_table(const Options& options) {
    std::vector<std::pair<const char*, int>> archives = {{"small_1k", 5}, {"small_20k", 5}};
    if (!options.quick)
        archives.emplace_back("small_200k", 3);
    std::printf(
        "\nSmall files (100 to 1,000 bytes, 200 folders): ours as installs run it (flushed) "
        "beside the tools; rounds in turns\n");
    std::printf("ours/tool: our time over the tool's in the same round, median "
                "[lowest-highest]\n\n");
    std::printf("| files  | way            | rounds | median s |  files/s | ours/way           | "
                "peak RSS MiB |\n");
    std::printf("|--------|----------------|--------|----------|----------|--------------------|--"
                "------------|\n");
    const std::vector<Way> ways = {kOurs, kUnzip, kBsdtar};
    for (const auto& [name, default_rounds] : archives) {
        const int rounds = options.rounds.value_or(default_rounds);
        const fs::path zip = options.work / (std::string(name) + ".zip");
        const Rounds result = run_in_turns(zip, options.work, ways, rounds);
        for (std::size_t index = 0; index < ways.size(); ++index) {
            const auto& runs = result.runs[index];
            const double seconds = median(seconds_of(runs));
            const std::string ratio = index == 0 ? "" : paired_ratio(result.runs[0], runs);
            std::printf("| %6llu | %-14s | %6d | %8.2f | %8.0f | %-18s | %12.1f |%s\n",
                        static_cast<unsigned long long>(result.tree.files),
                        ways[index].name.c_str(), rounds, seconds,
                        static_cast<double>(result.tree.files) / seconds, ratio.c_str(),
                        median(column(runs, [](const Run& run) { return run.peak_rss_mib; })),
                        result.failed ? " FAILED" : "");
        }
        std::fflush(stdout);
    }
}

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string_view arg = argv[index];
        if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--rounds" && index + 1 < argc) {
            const int rounds = std::atoi(argv[++index]);
            if (rounds < 1)
                return std::nullopt;
            options.rounds = rounds;
        } else if (arg.starts_with("--")) {
            return std::nullopt;
        } else {
            options.work = arg;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && argv[1] == kFlushedChild)
        return unpack_here(argv[2], argv[3], velmora::Durability::batch);
    if (argc == 4 && argv[1] == kUnflushedChild)
        return unpack_here(argv[2], argv[3], velmora::Durability::none);

    const auto options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: bench_unpack [--rounds N] [--quick] [WORK_FOLDER]\n");
        return 2;
    }
    const fs::path script = fs::path(VELMORA_SOURCE_DIR) / "bench" / "make_unpack_archives.py";
    const std::string make = "python3 '" + script.string() + "' '" + options->work.string() + "'" +
                             (options->quick ? " --quick" : "");
    if (std::system(make.c_str()) != 0)
        return 1;

    print_flush_table(*options);
    print_small_files_table(*options);
    return 0;
}
