#pragma once

// The local release bucket (tools/bucket/bucket.py) as a child of the test: a real HTTPS server
// behind a CONNECT proxy on a loopback port, with a throwaway test CA. It serves the files the
// test puts under root(), takes fault rules per path, and ends when the test process ends
// (its standard input closes).
//
// A Windows test under Wine cannot start it: there the bucket starts the test (bucket.py --run)
// and this class attaches to it instead (local_bucket_win.h), with the same interface.

#ifdef _WIN32
#include "tests/net/local_bucket_win.h"
#else

#include "core/environment.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::testing {

class LocalBucket {
public:
    explicit LocalBucket(const std::filesystem::path& folder) : m_root(folder / "root") {
        std::filesystem::create_directories(m_root);
        int to_child[2];
        int from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
        posix_spawn_file_actions_addclose(&actions, to_child[1]);
        posix_spawn_file_actions_addclose(&actions, from_child[0]);
        const std::string script = VELMORA_BUCKET_SCRIPT;
        const std::string root = m_root.string();
        const std::string state = VELMORA_BUCKET_STATE;
        std::vector<std::string> args{"python3", script, "--root", root, "--state", state};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned =
            posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(to_child[0]);
        close(from_child[1]);
        if (spawned != 0)
            throw std::runtime_error("the bucket could not be started");
        m_to = fdopen(to_child[1], "w");
        m_from = fdopen(from_child[0], "r");

        // "listening on 127.0.0.1:PORT ca PATH"
        const std::string first = read_line();
        const auto colon = first.find("127.0.0.1:");
        const auto ca = first.find(" ca ");
        if (colon == std::string::npos || ca == std::string::npos)
            throw std::runtime_error("the bucket did not start: " + first);
        m_port = std::stoi(first.substr(colon + 10, ca - colon - 10));
        m_ca_file = first.substr(ca + 4);
    }

    ~LocalBucket() {
        fclose(m_to); // the bucket ends when its input closes
        fclose(m_from);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }

    LocalBucket(const LocalBucket&) = delete;
    LocalBucket& operator=(const LocalBucket&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    int port() const { return m_port; }
    std::string proxy() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    const std::string& ca_file() const { return m_ca_file; }

    // Writes a file to be served at `path` (for example "/pc-module/latest.json").
    void put(const std::string& path, const std::string& bytes) const {
        const auto file = m_root / path.substr(1);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    void fault(const std::string& path, const nlohmann::json& rule) {
        command({{"op", "fault"}, {"path", path}, {"rule", rule}});
    }

    // The requests the bucket has seen: path, query, scheme ("https" through the tunnel, "http"
    // as a plain proxy request) and headers (names in lower case).
    nlohmann::json requests() { return command({{"op", "requests"}}); }

    // From now on the proxy answers CONNECT with 407 unless it carries these credentials
    // ("user:password", Basic); nullopt drops the check.
    void require_proxy_credentials(const std::optional<std::string>& credentials) {
        command({{"op", "proxy_auth"},
                 {"credentials", credentials ? nlohmann::json(*credentials) : nlohmann::json()}});
    }

    // The environment a client needs to reach the bucket host: the proxy and the test CA.
    EnvironmentLookup environment(std::map<std::string, std::string> extra = {}) const {
        extra.emplace("HTTPS_PROXY", proxy());
        extra.emplace("SSL_CERT_FILE", m_ca_file);
        return [extra](std::string_view name) -> std::optional<std::string> {
            const auto found = extra.find(std::string(name));
            if (found == extra.end())
                return std::nullopt;
            return found->second;
        };
    }

private:
    nlohmann::json command(const nlohmann::json& message) {
        const std::string line = message.dump() + "\n";
        fputs(line.c_str(), m_to);
        fflush(m_to);
        return nlohmann::json::parse(read_line());
    }

    std::string read_line() {
        std::string line;
        for (int c = fgetc(m_from); c != EOF && c != '\n'; c = fgetc(m_from))
            line.push_back(static_cast<char>(c));
        return line;
    }

    std::filesystem::path m_root;
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
    int m_port = 0;
    std::string m_ca_file;
};

} // namespace velmora::testing

#endif
