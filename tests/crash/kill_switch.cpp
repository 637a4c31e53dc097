// A preloaded library for the crash lane: it counts the file operations of the process it is
// loaded into and kills the process with SIGKILL at a chosen one, so the lane can stop the
// launcher at an exact moment of an install or an uninstall without any switch in the product.
//
// Settings, all from the environment:
//   VELMORA_KILL_KIND   rename | unlink | rmdir | mkdir | write | fsync | syncfs
//                       (unset: never kill)
//   VELMORA_KILL_PATH   only operations on this absolute path count (unset: every path)
//   VELMORA_KILL_AT     the number of the counted operation to stop at, from 1
//   VELMORA_KILL_WHEN   before | after   (the operation is left undone or done; default before)
//   VELMORA_KILL_TRACE  a file to which every operation of these kinds is appended as
//                       "kind<TAB>path[<TAB>new path]", for choosing the moments
//
// Only writes to regular files count, so sockets and pipes (the download's connection, standard
// output) never do. Paths given relative to a folder descriptor are made absolute through
// /proc/self/fd, so the names seen here are the names the lane chooses from.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

struct Settings {
    std::string kind;
    std::string path;
    long at = 0;
    bool after = false;
    int trace_fd = -1;
};

const Settings& settings() {
    static const Settings loaded = [] {
        Settings made;
        const char* kind = std::getenv("VELMORA_KILL_KIND");
        const char* path = std::getenv("VELMORA_KILL_PATH");
        const char* at = std::getenv("VELMORA_KILL_AT");
        const char* when = std::getenv("VELMORA_KILL_WHEN");
        const char* trace = std::getenv("VELMORA_KILL_TRACE");
        made.kind = kind ? kind : "";
        made.path = path ? path : "";
        made.at = at ? std::atol(at) : 0;
        made.after = when && std::strcmp(when, "after") == 0;
        if (trace && *trace)
            made.trace_fd = static_cast<int>(::syscall(
                SYS_openat, AT_FDCWD, trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        return made;
    }();
    return loaded;
}

std::atomic<long> g_counted{0};

// The folder a descriptor stands for, or "" when it cannot be read.
std::string descriptor_path(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return {};
    return std::string(target, static_cast<std::size_t>(length));
}

std::string absolute(int dirfd, const char* path) {
    if (!path)
        return {};
    if (path[0] == '/')
        return path;
    std::string base;
    if (dirfd == AT_FDCWD) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            base = cwd;
    } else {
        base = descriptor_path(dirfd);
    }
    return base + "/" + path;
}

bool is_regular_file(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool is_folder(const char* path) {
    struct stat status {};
    return ::lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

void trace(const char* kind, const std::string& path, const std::string& to) {
    const int fd = settings().trace_fd;
    if (fd < 0)
        return;
    std::string line = std::string(kind) + "\t" + path;
    if (!to.empty())
        line += "\t" + to;
    line += "\n";
    // One raw write per line: O_APPEND keeps lines whole, and the call is not counted here.
    (void)::syscall(SYS_write, fd, line.data(), line.size());
}

// Whether this operation is the chosen one. Counts only operations of the chosen kind and path.
bool is_chosen(const char* kind, const std::string& path) {
    const Settings& chosen = settings();
    if (chosen.kind != kind || chosen.at <= 0)
        return false;
    if (!chosen.path.empty() && chosen.path != path)
        return false;
    return g_counted.fetch_add(1) + 1 == chosen.at;
}

[[noreturn]] void die() {
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

// Runs `operation` after its trace line, with the kill before or after it when it is the chosen
// one.
template <typename Operation>
auto watched(const char* kind, const std::string& path, const std::string& to,
             Operation operation) {
    trace(kind, path, to);
    const bool chosen = is_chosen(kind, path);
    if (chosen && !settings().after)
        die();
    auto result = operation();
    if (chosen)
        die();
    return result;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    return watched("rename", absolute(AT_FDCWD, from), absolute(AT_FDCWD, to),
                   [&] { return real(from, to); });
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return watched("rename", absolute(from_dir, from), absolute(to_dir, to),
                   [&] { return real(from_dir, from, to_dir, to); });
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return watched("rename", absolute(from_dir, from), absolute(to_dir, to),
                   [&] { return real(from_dir, from, to_dir, to, flags); });
}

int unlink(const char* path) {
    static auto real = next<int (*)(const char*)>("unlink");
    return watched("unlink", absolute(AT_FDCWD, path), {}, [&] { return real(path); });
}

int rmdir(const char* path) {
    static auto real = next<int (*)(const char*)>("rmdir");
    return watched("rmdir", absolute(AT_FDCWD, path), {}, [&] { return real(path); });
}

int unlinkat(int dir, const char* path, int flags) {
    static auto real = next<int (*)(int, const char*, int)>("unlinkat");
    const char* kind = (flags & AT_REMOVEDIR) ? "rmdir" : "unlink";
    return watched(kind, absolute(dir, path), {}, [&] { return real(dir, path, flags); });
}

// The C library's remove() unlinks or removes a folder through internal calls that a preloaded
// library cannot see, so it is watched itself.
int remove(const char* path) {
    static auto real = next<int (*)(const char*)>("remove");
    const char* kind = is_folder(path) ? "rmdir" : "unlink";
    return watched(kind, absolute(AT_FDCWD, path), {}, [&] { return real(path); });
}

int mkdir(const char* path, mode_t mode) {
    static auto real = next<int (*)(const char*, mode_t)>("mkdir");
    return watched("mkdir", absolute(AT_FDCWD, path), {}, [&] { return real(path, mode); });
}

int mkdirat(int dir, const char* path, mode_t mode) {
    static auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
    return watched("mkdir", absolute(dir, path), {}, [&] { return real(dir, path, mode); });
}

ssize_t write(int fd, const void* bytes, size_t count) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (!is_regular_file(fd))
        return real(fd, bytes, count);
    return watched("write", descriptor_path(fd), {}, [&] { return real(fd, bytes, count); });
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (!is_regular_file(fd))
        return real(fd, bytes, count, offset);
    return watched("write", descriptor_path(fd), {},
                   [&] { return real(fd, bytes, count, offset); });
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    static auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (!is_regular_file(fd))
        return real(fd, pieces, count);
    return watched("write", descriptor_path(fd), {}, [&] { return real(fd, pieces, count); });
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    return watched("fsync", descriptor_path(fd), {}, [&] { return real(fd); });
}

// The path traced is the descriptor's (the folder the caller opened to name the file system).
int syncfs(int fd) {
    static auto real = next<int (*)(int)>("syncfs");
    return watched("syncfs", descriptor_path(fd), {}, [&] { return real(fd); });
}

int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    return watched("fsync", descriptor_path(fd), {}, [&] { return real(fd); });
}

} // extern "C"
