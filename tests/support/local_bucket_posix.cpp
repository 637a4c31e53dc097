// The bucket as a child of the test: commands go down its standard input, answers come back on
// its standard output, and it ends when the test closes its input.

#include "tests/support/bucket_publisher.h"
#include "tests/support/local_bucket.h"

#include <cstdio>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::testing {
namespace {

class ChildBucket final : public BucketChannel {
public:
    // Returns only once the child has printed its first line, so the port and the CA path are
    // known before any command is sent.
    explicit ChildBucket(const std::filesystem::path& folder) {
        std::vector<std::string> args{"python3", VELMORA_BUCKET_SCRIPT,
                                      "--root",  (folder / "root").string(),
                                      "--state", VELMORA_BUCKET_STATE};
        const std::string publisher = kBucketPublisher;
        if (!publisher.empty())
            args.insert(args.end(), {"--publisher", "python3", publisher});
        start(args);

        // "listening on 127.0.0.1:PORT ca PATH"
        const std::string first = read_line();
        const auto colon = first.find("127.0.0.1:");
        const auto ca = first.find(" ca ");
        if (colon == std::string::npos || ca == std::string::npos)
            throw std::runtime_error("the bucket did not start: " + first);
        m_port = std::stoi(first.substr(colon + 10, ca - colon - 10));
        m_ca_file = first.substr(ca + 4);
    }

    ~ChildBucket() override {
        fclose(m_to); // the bucket ends when its input closes
        fclose(m_from);
        // The wait has to come after the input is closed: a child still waiting for commands would
        // never end. It also reaps the child, so no zombie is left.
        int status = 0;
        waitpid(m_pid, &status, 0);
    }

    ChildBucket(const ChildBucket&) = delete;
    ChildBucket& operator=(const ChildBucket&) = delete;

    int port() const override { return m_port; }

    std::string exchange(const std::string& command_line) override {
        // The newline ends the command, so the command itself must hold none; dump() without an
        // indent writes one line and escapes newlines inside strings.
        fputs((command_line + "\n").c_str(), m_to);
        // A stream on a pipe is buffered: without the flush the command could stay here while both
        // sides wait for each other.
        fflush(m_to);
        return read_line();
    }

    std::map<std::string, std::string> trust_variables() const override {
        return {{"SSL_CERT_FILE", m_ca_file}};
    }

private:
    void start(std::vector<std::string>& args) {
        int to_child[2];
        int from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
        // The child must not keep the write end of its own input, or it would never see that input
        // end.
        posix_spawn_file_actions_addclose(&actions, to_child[1]);
        posix_spawn_file_actions_addclose(&actions, from_child[0]);
        // argv points into the strings of `args`, which must stay unchanged until the spawn call
        // returns.
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned =
            posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends. While it held the write end of the answers,
        // read_line would block instead of meeting the end of file when the child dies.
        close(to_child[0]);
        close(from_child[1]);
        if (spawned != 0)
            throw std::runtime_error("the bucket could not be started");
        m_to = fdopen(to_child[1], "w");
        m_from = fdopen(from_child[0], "r");
    }

    // Stops at a newline or at the end of the stream, so a dead child yields an empty or cut line.
    // The constructor then finds no address in it, and LocalBucket::command rejects it as JSON
    // that does not parse.
    std::string read_line() {
        std::string line;
        for (int c = fgetc(m_from); c != EOF && c != '\n'; c = fgetc(m_from))
            line.push_back(static_cast<char>(c));
        return line;
    }

    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
    int m_port = 0;
    std::string m_ca_file;
};

} // namespace

std::unique_ptr<BucketChannel> open_bucket_channel(const std::filesystem::path& folder) {
    return std::make_unique<ChildBucket>(folder);
}

} // namespace velmora::testing
