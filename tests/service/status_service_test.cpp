// overview and refresh_product end to end: decoded as the bridge decodes a page call, run as a
// worker runs it, against a temporary data folder and the local bucket. Each answer is compared
// with the exact JSON text the page would receive. Also the fetches begun at start-up, which the
// first refresh of each product and the first launcher check take.

#include "core/records/catalog.h"
#include "core/records/state_store.h"
#include "core/system/target_platform.h"
#include "core/text/utf.h"
#include "src/service/commands.h"
#include "src/service/early_releases.h"
#include "src/service/setup.h"
#include "tests/support/fake_environment.h"
#include "tests/support/local_bucket.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace velmora {
namespace {

class NoEvents final : public AppHandle {
public:
    void emit(std::string_view, std::string) override {}
    void request_exit(int) override {}
};

const std::string kHash(64, 'a');

// A path as it appears in an answer: a JSON string (backslashes of Windows paths escaped).
std::string json_string(const std::filesystem::path& path) {
    return nlohmann::json(path_to_utf8(path)).dump();
}

std::string manifest(std::string_view folder, std::string_view version, std::string_view file,
                     std::string_view extra = "") {
    return R"({"version":")" + std::string(version) + R"(",)" + std::string(extra) +
           R"("platforms":{")" + std::string(kTargetPlatform.key) +
           R"(":{"url":"https://releases.velmora.example/)" + std::string(folder) + "/" +
           std::string(file) + R"(","size_bytes":17179869184,"sha256":")" + kHash + R"("}}})";
}

class StatusService : public ::testing::Test {
protected:
    testing::TempFolder folder;
    testing::LocalBucket bucket{folder.path()};
    std::filesystem::path data_home = folder / "data home";
    std::filesystem::path data_folder = data_home / "Velmora" / "Launcher";
    NoEvents events;

    AppState start(std::map<std::string, std::string> extra = {}) {
        extra.emplace("XDG_DATA_HOME", data_home.string());
        auto app = setup_app_state(bucket.environment(extra));
        EXPECT_TRUE(app.has_value());
        return std::move(*app);
    }

    // What the page receives for one call: the JSON text, or "rejected: " and the sentence.
    static std::string call(const AppState& app, AppHandle& handle, std::string_view name,
                            std::string_view args) {
        auto decoded = decode_command_call(name, args);
        if (!decoded) {
            return "refused: " + decoded.error();
        }
        auto answer = run_command(app, handle, *decoded);
        return answer.outcome == BridgeAnswer::Outcome::resolved ? answer.text
                                                                 : "rejected: " + answer.text;
    }
    std::string call(const AppState& app, std::string_view name, std::string_view args = "{}") {
        return call(app, events, name, args);
    }
    std::string refresh(const AppState& app, std::string_view id) {
        return call(app, "refresh_product", R"({"id":")" + std::string(id) + R"("})");
    }

    // A managed install of the engine: the version folder with its program, and the record.
    std::filesystem::path install_engine(const std::string& version, std::filesystem::path root) {
        std::filesystem::create_directories(root / "bin");
        std::ofstream(root / "bin" / "Engine.exe") << "program";
        State state;
        state.put("tavelle-engine",
                  InstallRecord{version, root.string(), "bin/Engine.exe", {}, 1'700'000'000});
        EXPECT_TRUE(save_state(LauncherPaths{data_folder}.state_file(), state));
        return root;
    }
};

TEST_F(StatusService, OverviewAnswersFromTheMachineWithoutAskingTheBucket) {
    bucket.put("/tavelle-engine/latest.json", manifest("tavelle-engine", "2.0.0", "E.zip"));
    auto app = start();
    auto answer = call(app, "overview");
    auto unknown = [](std::string_view id) {
        return R"({"id":")" + std::string(id) +
               R"(","availability":"unknown","message":null,"latest":null,"installed":null,)"
               R"("updateAvailable":false})";
    };
    EXPECT_EQ(answer, R"({"launcherVersion":"0.1.0","dataFolder":)" + json_string(data_folder) +
                          R"(,"products":[)" + unknown("tavelle-engine") + "," +
                          unknown("tavelle-zerith") + "," + unknown("gaming-hub") + "]}");
    EXPECT_TRUE(bucket.requests().empty());
}

TEST_F(StatusService, RefreshReportsWhatTheBucketSays) {
    bucket.put("/tavelle-engine/latest.json",
               manifest("tavelle-engine", "2.0.0", "Engine.zip",
                        R"("released_at":"spring","code_signed":true,)"));
    bucket.put("/pc-module/latest.json", manifest("pc-module", "1.0.0", "Hub.exe"));
    bucket.fault("/pc-module/latest.json", {{"status", 500}});
    auto app = start();

    EXPECT_EQ(refresh(app, "tavelle-engine"),
              R"({"id":"tavelle-engine","availability":"available","message":null,)"
              R"("latest":{"version":"2.0.0","sizeBytes":17179869184,"releasedAt":"spring",)"
              R"("kind":"archive","codeSigned":true},"installed":null,"updateAvailable":false})");
    EXPECT_EQ(refresh(app, "tavelle-zerith"),
              R"({"id":"tavelle-zerith","availability":"unpublished","message":null,)"
              R"("latest":null,"installed":null,"updateAvailable":false})");
    EXPECT_EQ(refresh(app, "gaming-hub"),
              R"({"id":"gaming-hub","availability":"unreachable",)"
              R"("message":"The download server answered with status 500.",)"
              R"("latest":null,"installed":null,"updateAvailable":false})");
}

TEST_F(StatusService, AManifestThatFailsTheSafetyCheckIsUnreachable) {
    // The package lies outside the product's folder.
    bucket.put("/tavelle-engine/latest.json", manifest("pc-module", "2.0.0", "Engine.zip"));
    auto app = start();
    auto answer = refresh(app, "tavelle-engine");
    EXPECT_TRUE(answer.starts_with(
        R"({"id":"tavelle-engine","availability":"unreachable","message":"The release information failed a safety check: )"))
        << answer;
    EXPECT_TRUE(answer.ends_with(R"(.","latest":null,"installed":null,"updateAvailable":false})"))
        << answer;
}

TEST_F(StatusService, ARefusedConnectionIsUnreachableWithTheConnectionSentence) {
    // A loopback port nothing listens on: the proxy connection is refused.
    auto app = start({{"HTTPS_PROXY", "http://127.0.0.1:9"}});
    EXPECT_EQ(refresh(app, "gaming-hub"),
              R"({"id":"gaming-hub","availability":"unreachable","message":"The download server )"
              R"(could not be reached. Check your connection and try again.","latest":null,)"
              R"("installed":null,"updateAvailable":false})");
}

TEST_F(StatusService, AManagedCopyInsideTheAppsFolderIsInstalled) {
    auto root = install_engine("1.9.0", data_folder / "apps" / "tavelle-engine" / "1.9.0");
    bucket.put("/tavelle-engine/latest.json", manifest("tavelle-engine", "1.10.0", "E.zip"));
    auto app = start();
    auto installed = R"("installed":{"version":"1.9.0","location":)" + json_string(root) +
                     R"(,"managed":true,"canLaunch":true})";
    EXPECT_EQ(refresh(app, "tavelle-engine"),
              R"({"id":"tavelle-engine","availability":"available","message":null,)"
              R"("latest":{"version":"1.10.0","sizeBytes":17179869184,"releasedAt":null,)"
              R"("kind":"archive","codeSigned":false},)" +
                  installed + R"(,"updateAvailable":true})");

    // The same version published: no update. Then the program deleted by hand: still
    // installed, but it cannot be launched.
    bucket.put("/tavelle-engine/latest.json", manifest("tavelle-engine", "v1.9.0", "E.zip"));
    EXPECT_TRUE(
        refresh(app, "tavelle-engine").ends_with(installed + R"(,"updateAvailable":false})"));
    std::filesystem::remove(root / "bin" / "Engine.exe");
    EXPECT_TRUE(call(app, "overview").find(R"("managed":true,"canLaunch":false})") !=
                std::string::npos);
}

TEST_F(StatusService, RecordsOutsideTheAppsFolderOrWithoutTheirFolderAreIgnored) {
    auto app = start();
    const std::filesystem::path outside[] = {
        data_folder / "apps-old" / "tavelle-engine" / "1.0.0",
        data_folder / "Apps" / "tavelle-engine" / "1.0.0",
        folder / "Games" / "x",
    };
    for (const auto& root : outside) {
        install_engine("1.0.0", root);
        EXPECT_TRUE(refresh(app, "tavelle-engine")
                        .ends_with(R"("installed":null,"updateAvailable":false})"))
            << root;
    }
    auto root = install_engine("1.0.0", data_folder / "apps" / "tavelle-engine" / "1.0.0");
    std::filesystem::remove_all(root);
    EXPECT_TRUE(
        refresh(app, "tavelle-engine").ends_with(R"("installed":null,"updateAvailable":false})"));
    // The record stays in the file: ignoring it is not deleting it.
    EXPECT_NE(load_state(LauncherPaths{data_folder}.state_file()).find("tavelle-engine"), nullptr);
}

TEST_F(StatusService, UnknownProductsAndBadCallsAreRefused) {
    auto app = start();
    EXPECT_EQ(refresh(app, "launcher"), "rejected: Unknown product.");
    EXPECT_EQ(refresh(app, "Gaming-Hub"), "rejected: Unknown product.");
    EXPECT_EQ(call(app, "refresh_product", "{}"),
              "refused: The command refresh_product needs the argument \"id\" as text.");
    EXPECT_EQ(call(app, "install_product", R"({"id":"Gaming-Hub"})"), "rejected: Unknown product.");
    EXPECT_TRUE(bucket.requests().empty());
}

// Polls `done` until it holds, for at most 20 seconds.
template <typename Condition>
bool eventually(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class EarlyStatus : public StatusService {
protected:
    // How many times the bucket was asked for the manifest of `folder`.
    std::size_t manifest_requests(std::string_view bucket_folder) {
        const std::string path = "/" + std::string(bucket_folder) + "/latest.json";
        std::size_t count = 0;
        for (const auto& request : bucket.requests())
            count += request["path"] == path ? 1 : 0;
        return count;
    }
    bool requested(std::string_view bucket_folder, std::size_t times) {
        return eventually([&] { return manifest_requests(bucket_folder) >= times; });
    }
};

TEST_F(EarlyStatus, TheFirstCallsTakeTheAnswersOfTheFetchesBegunAtStart) {
    bucket.put("/tavelle-engine/latest.json", manifest("tavelle-engine", "2.0.0", "E.zip"));
    // The launcher in the form this platform updates from: its setup program where setup
    // programs run (an archive is never offered there), an archive where the package manager
    // updates it.
    const char* launcher_file = kTargetPlatform.setup_programs == SetupPrograms::run
                                    ? "VelmoraLauncherSetup.exe"
                                    : "launcher.zip";
    bucket.put("/launcher/latest.json", manifest("launcher", "0.2.0", launcher_file));
    auto app = start();
    // A limit no busy machine reaches between the start and the last first call: what this test
    // checks is which answer a first call takes, not the limit (the next test checks that).
    begin_early_releases(app, std::chrono::hours(1));

    // Each first answer is the one a fetch at call time gives, which the second call shows.
    std::vector<std::string> first;
    for (const ProductEntry& product : catalog())
        first.push_back(refresh(app, product.id));
    first.push_back(call(app, "check_launcher_update"));
    EXPECT_EQ(first.back(), R"({"version":"0.2.0","sizeBytes":17179869184})");
    for (const ProductEntry& product : catalog())
        EXPECT_EQ(manifest_requests(product.bucket_folder), 1u) << product.id;
    EXPECT_EQ(manifest_requests("launcher"), 1u);

    std::vector<std::string> again;
    for (const ProductEntry& product : catalog())
        again.push_back(refresh(app, product.id));
    again.push_back(call(app, "check_launcher_update"));
    EXPECT_EQ(again, first);
    for (const ProductEntry& product : catalog())
        EXPECT_EQ(manifest_requests(product.bucket_folder), 2u) << product.id;
    EXPECT_EQ(manifest_requests("launcher"), 2u);
}

TEST_F(EarlyStatus, AFirstCallPastTheLimitFetchesAgain) {
    bucket.put("/tavelle-engine/latest.json", manifest("tavelle-engine", "2.0.0", "E.zip"));
    auto app = start();
    auto early = std::make_shared<EarlyReleases>(std::chrono::milliseconds(0));
    const std::string_view folders[] = {"tavelle-engine"};
    early->begin(app, folders);
    app.early_releases = early;
    EXPECT_TRUE(requested("tavelle-engine", 1));
    EXPECT_TRUE(eventually([&] { return early->answered("tavelle-engine"); }));

    bucket.put("/tavelle-engine/latest.json", manifest("tavelle-engine", "2.1.0", "E.zip"));
    EXPECT_NE(refresh(app, "tavelle-engine").find(R"("version":"2.1.0")"), std::string::npos);
    EXPECT_EQ(manifest_requests("tavelle-engine"), 2u);
}

// A failed fetch gives the sentence a fetch at call time gives, whether the call waited for it
// or came after it: then the call fetches again, as the network may have mended.
TEST_F(EarlyStatus, FailuresKeepTheirSentencesAndAreFetchedAgainOnceKnown) {
    const std::string server_error = "The download server answered with status 500.";
    const std::string refused =
        "The download server could not be reached. Check your connection and try again.";
    const std::map<std::string, std::string> refusing_proxy{{"HTTPS_PROXY", "http://127.0.0.1:9"}};
    struct Case {
        const char* name;
        nlohmann::json fault;
        std::map<std::string, std::string> environment;
        std::string sentence;
        bool after_the_answer; // the call comes once the early fetch has failed
    } cases[] = {
        {"status 500, waited for", {{"status", 500}, {"delay", 0.5}}, {}, server_error, false},
        {"status 500, known before", {{"status", 500}}, {}, server_error, true},
        {"refused, waited for", nlohmann::json::object(), refusing_proxy, refused, false},
        {"refused, known before", nlohmann::json::object(), refusing_proxy, refused, true},
    };
    const auto started = start();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        bucket.clear();
        bucket.put("/pc-module/latest.json", manifest("pc-module", "1.0.0", "Hub.exe"));
        bucket.fault("/pc-module/latest.json", test.fault);
        AppState app = started;
        app.http_client =
            make_http_client({launcher_user_agent(), bucket.environment(test.environment)});
        auto early = std::make_shared<EarlyReleases>();
        const std::string_view folders[] = {"pc-module"};
        early->begin(app, folders);
        app.early_releases = early;
        if (test.after_the_answer) {
            ASSERT_TRUE(eventually([&] { return early->answered("pc-module"); }));
        }

        const std::string answer =
            R"({"id":"gaming-hub","availability":"unreachable","message":")" + test.sentence +
            R"(","latest":null,"installed":null,"updateAvailable":false})";
        EXPECT_EQ(refresh(app, "gaming-hub"), answer);
        EXPECT_EQ(refresh(app, "gaming-hub"), answer);
        if (test.environment.empty() && test.after_the_answer) {
            EXPECT_EQ(manifest_requests("pc-module"), 3u);
        }
    }
}

TEST_F(EarlyStatus, AFailureKnownBeforeTheFirstCallCanMend) {
    bucket.put("/pc-module/latest.json", manifest("pc-module", "1.0.0", "Hub.zip"));
    bucket.fault("/pc-module/latest.json", {{"status", 503}});
    auto app = start();
    begin_early_releases(app);
    ASSERT_TRUE(eventually([&] { return app.early_releases->answered("pc-module"); }));
    bucket.clear();
    const std::string answer = refresh(app, "gaming-hub");
    EXPECT_NE(answer.find(R"("availability":"available")"), std::string::npos) << answer;
}

TEST(Setup, RemovesLeftoverDownloadsAndNeedsABaseFolder) {
    testing::TempFolder folder;
    auto downloads = folder / "Velmora" / "Launcher" / "downloads";
    std::filesystem::create_directories(downloads / "nested");
    std::ofstream(downloads / "Hub.zip.part") << "half";
    const auto env = testing::fake_environment({{"XDG_DATA_HOME", folder.path().string()}});
    auto app = setup_app_state(env);
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->launcher_version, "0.1.0");
    EXPECT_EQ(app->data_folder, folder / "Velmora" / "Launcher");
    EXPECT_FALSE(std::filesystem::exists(downloads));
    EXPECT_TRUE(std::filesystem::exists(folder / "Velmora" / "Launcher"));

    const auto nothing = testing::fake_environment({{"HOME", ""}});
    auto failed = setup_app_state(nothing);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "the local application data folder could not be found");
}

TEST(Setup, OneCopyPerDataFolderAndOnlyItClearsLeftovers) {
    testing::TempFolder folder;
    const auto env = testing::fake_environment({{"XDG_DATA_HOME", folder.path().string()}});
    const auto data = folder / "Velmora" / "Launcher";
    auto first = std::make_optional(setup_app_state(env));
    ASSERT_TRUE(first->has_value()) << first->error();

    // What the first copy is working on while a second one starts.
    std::filesystem::create_directories(data / "downloads");
    std::ofstream(data / "downloads" / "engine.zip.part") << "half";
    std::filesystem::create_directories(data / "apps" / "tavelle-engine" / "2.0.partial");
    auto second = setup_app_state(env);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(),
              "another copy of the Velmora Launcher is already running with the data folder " +
                  path_to_utf8(data) + "; this one closes");
    EXPECT_TRUE(std::filesystem::exists(data / "downloads" / "engine.zip.part"));
    EXPECT_TRUE(std::filesystem::exists(data / "apps" / "tavelle-engine" / "2.0.partial"));

    // Once the first copy is gone, the next one starts and clears what it left.
    first.reset();
    auto next = setup_app_state(env);
    ASSERT_TRUE(next.has_value()) << next.error();
    EXPECT_FALSE(std::filesystem::exists(data / "downloads"));
    EXPECT_FALSE(std::filesystem::exists(data / "apps" / "tavelle-engine" / "2.0.partial"));
}

} // namespace
} // namespace velmora
