#pragma once

// What the command suites share: a temporary data folder, the local release bucket serving the
// releases a test publishes, the service state wired to both, and an application handle that
// records what the commands emit and ask for.

#include "core/records/catalog.h"
#include "core/records/state_store.h"
#include "core/system/target_platform.h"
#include "src/host/app_handle.h"
#include "src/service/app_state.h"
#include "tests/service/service_platform.h"
#include "tests/support/file_text.h"
#include "tests/support/local_bucket.h"
#include "tests/support/regex_matcher.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

// Records events and exit requests; lets a test wait for an event of a given kind.
class RecordingApp final : public AppHandle {
public:
    void emit(std::string_view event, std::string payload_json) override {
        std::lock_guard guard(m_mutex);
        m_events.push_back({std::string(event), nlohmann::json::parse(payload_json)});
        m_changed.notify_all();
    }
    void request_exit(int status) override {
        std::lock_guard guard(m_mutex);
        m_exits.push_back(status);
    }

    struct Event {
        std::string name;
        nlohmann::json payload;
    };
    std::vector<Event> events() {
        std::lock_guard guard(m_mutex);
        return m_events;
    }
    std::vector<int> exits() {
        std::lock_guard guard(m_mutex);
        return m_exits;
    }
    // The phases of the install-progress events of `id`, in order, repeated phases collapsed.
    std::vector<std::string> phases(std::string_view id) {
        std::vector<std::string> phases;
        for (const auto& event : events()) {
            if (event.name != "install-progress" || event.payload["id"] != id)
                continue;
            auto phase = event.payload["phase"].get<std::string>();
            if (phases.empty() || phases.back() != phase)
                phases.push_back(phase);
        }
        return phases;
    }
    // Waits up to 20 s for an install-progress event of `id` in `phase`.
    bool wait_for_phase(std::string_view id, std::string_view phase) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
            for (const auto& event : m_events)
                if (event.payload["id"] == id && event.payload["phase"] == phase)
                    return true;
            return false;
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::vector<int> m_exits;
};

// Why the tests of setup programs are skipped in Linux builds; the Windows lane runs them.
inline constexpr const char* kSetupProgramsRunOnWindows =
    "setup programs are Windows releases: a Linux build reads them as no build";

class ServiceTest : public ::testing::Test {
protected:
    TempFolder temp;
    LocalBucket bucket{temp.path()};
    AppState state = make_state();
    RecordingApp app;
    LauncherPaths paths{state.data_folder};
    std::filesystem::path launch_log = temp / "launch.log";
    std::filesystem::path setup_log = temp / "setup.log";

    void SetUp() override {
        // Programs the commands start inherit this, and say through it that they ran.
        set_test_variable("VELMORA_TEST_LAUNCH_LOG", launch_log);
        set_test_variable("VELMORA_TEST_SETUP_LOG", setup_log);
    }

    AppState make_state() {
        AppState made;
        made.data_folder = temp / "data" / "Velmora" / "Launcher";
        made.launcher_version = "0.1.0";
        made.http_client = make_http_client({launcher_user_agent(), bucket.environment()});
        return made;
    }

    // Publishes a release in the bucket with publish_release.py (see there for the arguments).
    void publish(const std::vector<std::string>& arguments) {
        std::vector<std::string> passed{"--platform=" + std::string(kTargetPlatform.key)};
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            // "--arg=VALUE", so that values that begin with "-" stay values.
            if (arguments[i] == "--arg" && i + 1 < arguments.size())
                passed.push_back("--arg=" + arguments[++i]);
            else
                passed.push_back(arguments[i]);
        }
        bucket.publish(passed);
    }

    // The launcher's own release as this platform publishes it: a setup program, or where the
    // package manager updates the launcher, an archive of which only the version is read.
    void publish_launcher(const std::string& version, std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"launcher", version};
        if (kTargetPlatform.setup_programs == SetupPrograms::run)
            arguments.emplace_back("installer");
        else
            arguments.insert(arguments.end(), {"archive", "--entry", "README.txt=x"});
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        publish(arguments);
    }

    // Sends the package at `package_path` in small pieces with a pause after each, so that a
    // test can act while the download runs (a few hundred bytes take a few seconds).
    void slow_down(const std::string& package_path) {
        bucket.fault(package_path, slow_download_rule());
    }

    State state_file() { return load_state(paths.state_file()); }

    static std::vector<std::string> lines_of(const std::filesystem::path& file) {
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    static std::vector<std::string> names_in(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace velmora::testing
