// frame_probe: starts a program, watches the X display and reports, in milliseconds from the
// start, when its window was mapped, when the first frame that is not the desktop appeared, when
// the first frame with content appeared, when the window first showed its settled picture and
// when its picture last changed at all, with the processor time the program's processes had used
// by the last three.
//
//   frame_probe [--seconds S] [--quiet-seconds Q] [--until content|settled] [--interval-ms M]
//               [--frames FOLDER] -- PROGRAM [ARGUMENTS...]
//
// Prints one JSON object on standard output; figures never reached are null. The program is
// stopped with SIGTERM at the first frame with content (--until content), or once its picture
// has not changed for Q seconds (default 3) after content appeared (--until settled, the
// default), and after S seconds (default 60) in any case. Its settled picture is the last frame
// seen.
// Every distinct frame is written to FOLDER as a PPM file when asked. The desktop is painted a
// plain blue first, so that a black window is told apart from the desktop behind it.

#include "tools/frame_probe/frame_analysis.h"
#include "tools/frame_probe/frame_watch.h"
#include "tools/frame_probe/process_tree.h"
#include "tools/frame_probe/screen_capture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace velmora::probe {
namespace {

using Clock = std::chrono::steady_clock;

// The desktop behind the window: a blue no page of ours uses, where an X server's own desktop
// may well be black like the page.
constexpr std::uint32_t kDesktopColour = 0x2050a0;

enum class StopAt { content, settled };

struct Options {
    double seconds = 60.0;
    double quiet_seconds = 3.0;
    StopAt stop_at = StopAt::settled;
    int interval_ms = 10;
    std::optional<std::filesystem::path> frames;
    std::vector<char*> command;
};

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        std::string name = argv[i];
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        const char* value = argv[++i];
        if (name == "--seconds") {
            options.seconds = std::atof(value);
        } else if (name == "--quiet-seconds") {
            options.quiet_seconds = std::atof(value);
        } else if (name == "--until" && std::strcmp(value, "content") == 0) {
            options.stop_at = StopAt::content;
        } else if (name == "--until" && std::strcmp(value, "settled") == 0) {
            options.stop_at = StopAt::settled;
        } else if (name == "--interval-ms") {
            options.interval_ms = std::atoi(value);
        } else if (name == "--frames") {
            options.frames = value;
        } else {
            return std::nullopt;
        }
    }
    for (++i; i < argc; ++i) {
        options.command.push_back(argv[i]);
    }
    if (options.command.empty() || options.seconds <= 0 || options.interval_ms < 0) {
        return std::nullopt;
    }
    options.command.push_back(nullptr);
    return options;
}

Rect clamp_to(const Rect& area, const Rect& screen) {
    int left = std::max(area.x, screen.x);
    int top = std::max(area.y, screen.y);
    int right = std::min(area.x + area.width, screen.x + screen.width);
    int bottom = std::min(area.y + area.height, screen.y + screen.height);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

Frame crop(const Frame& whole, const Rect& area) {
    Frame part{area.width, area.height, {}};
    part.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
    for (int y = area.y; y < area.y + area.height; ++y) {
        auto row = whole.pixels.begin() + static_cast<std::ptrdiff_t>(y) * whole.width + area.x;
        part.pixels.insert(part.pixels.end(), row, row + area.width);
    }
    return part;
}

void write_ppm(const std::filesystem::path& path, const Frame& frame) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        return;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", frame.width, frame.height);
    for (std::uint32_t pixel : frame.pixels) {
        unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                static_cast<unsigned char>(pixel >> 8),
                                static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, out);
    }
    std::fclose(out);
}

void write_frame(const std::filesystem::path& folder, std::size_t number, double at_ms,
                 const Frame& frame) {
    char name[32];
    std::snprintf(name, sizeof name, "%04zu-%05.0f.ppm", number, at_ms);
    write_ppm(folder / name, frame);
}

std::string colour_text(std::uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", colour & 0xffffff);
    return text;
}

std::string figure(std::optional<double> ms) {
    if (!ms) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", *ms);
    return text;
}

void stop(pid_t child) {
    if (waitpid(child, nullptr, WNOHANG) == child) {
        return;
    }
    kill(child, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

std::string moment_text(const std::optional<Moment>& moment, bool processor) {
    if (!moment) {
        return "null";
    }
    return figure(processor ? moment->processor_ms : moment->at_ms);
}

void report(std::optional<double> mapped_ms, const WatchSummary& summary, bool exited_early) {
    std::string first = "null";
    if (summary.first_frame) {
        first = summary.first_frame->kind == FrameKind::flat
                    ? "\"" + colour_text(summary.first_frame->colour) + "\""
                    : "\"content\"";
    }
    std::string colours;
    for (std::uint32_t colour : summary.flat_colours) {
        colours += (colours.empty() ? "\"" : ", \"") + colour_text(colour) + "\"";
    }
    std::printf(
        "{\"mapped_ms\": %s, \"first_frame_ms\": %s, \"first_frame\": %s, "
        "\"content_ms\": %s, \"settled_ms\": %s, \"content_cpu_ms\": %s, "
        "\"settled_cpu_ms\": %s, \"still_ms\": %s, \"still_cpu_ms\": %s, "
        "\"flat_colours\": [%s], \"frames\": %zu, \"exited_early\": %s}\n",
        figure(mapped_ms).c_str(), figure(summary.first_frame_ms).c_str(), first.c_str(),
        moment_text(summary.content, false).c_str(), moment_text(summary.settled, false).c_str(),
        moment_text(summary.content, true).c_str(), moment_text(summary.settled, true).c_str(),
        moment_text(summary.still, false).c_str(), moment_text(summary.still, true).c_str(),
        colours.c_str(), summary.frames, exited_early ? "true" : "false");
}

int run(const Options& options) {
    auto screen = ScreenCapture::open();
    if (!screen) {
        std::fprintf(stderr, "frame_probe: %s\n", screen.error().c_str());
        return 2;
    }
    screen->paint_desktop(kDesktopColour);
    auto desktop = screen->capture(screen->screen());
    if (!desktop) {
        std::fprintf(stderr, "frame_probe: %s\n", desktop.error().c_str());
        return 2;
    }
    if (options.frames) {
        std::filesystem::create_directories(*options.frames);
    }

    auto started = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, options.command[0], nullptr, nullptr, options.command.data(),
                     environ) != 0) {
        std::fprintf(stderr, "frame_probe: %s could not be started\n", options.command[0]);
        return 2;
    }
    auto elapsed_ms = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    };

    std::optional<double> mapped_ms;
    std::optional<Rect> window;
    std::optional<FrameWatch> watch;
    bool exited_early = false;
    while (elapsed_ms() < options.seconds * 1000) {
        if (!window) {
            if (auto mapped = screen->take_mapped_window()) {
                mapped_ms = elapsed_ms();
                window = clamp_to(*mapped, screen->screen());
                watch.emplace(crop(*desktop, *window));
            }
        }
        if (window) {
            double at_ms = elapsed_ms();
            auto frame = screen->capture(*window);
            if (!frame) {
                std::fprintf(stderr, "frame_probe: %s\n", frame.error().c_str());
                break;
            }
            watch->observe(*frame, {at_ms, tree_processor_ms(child)});
            if (options.frames && watch->last_was_new()) {
                write_frame(*options.frames, watch->count(), at_ms, *frame);
            }
            if (watch->content_seen() &&
                (options.stop_at == StopAt::content ||
                 watch->quiet_ms(elapsed_ms()) >= options.quiet_seconds * 1000)) {
                break;
            }
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            exited_early = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(options.interval_ms));
    }
    if (!exited_early) {
        stop(child);
    }
    report(mapped_ms, watch ? watch->summary() : WatchSummary{}, exited_early);
    return 0;
}

} // namespace
} // namespace velmora::probe

int main(int argc, char** argv) {
    auto options = velmora::probe::parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: frame_probe [--seconds S] [--quiet-seconds Q] "
                             "[--until content|settled] [--interval-ms M] [--frames FOLDER] -- "
                             "PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    return velmora::probe::run(*options);
}
