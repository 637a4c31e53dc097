// The WinHTTP client and the release client on Windows (under Wine in the Windows lane), against
// the local bucket. The bucket runs on the Linux side and starts this program (bucket.py --run),
// handing over its port and test CA, which is added to the user's root store here.

#include "core/hashing/sha256.h"
#include "src/net/release_client.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>
// clang-format on

namespace velmora {
namespace {

using namespace std::chrono_literals;

std::string base64(std::string_view bytes) {
    DWORD size = 0;
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, nullptr, &size);
    std::string text(size, '\0');
    CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, text.data(), &size);
    text.resize(size);
    return text;
}

// The bucket's control endpoint and the trust in its CA.
class WindowsBucket {
public:
    WindowsBucket() {
        const char* port = std::getenv("VELMORA_BUCKET_PORT");
        const char* pem = std::getenv("VELMORA_BUCKET_CA_PEM");
        if (!port || !pem)
            throw std::runtime_error("run this under tools/bucket/bucket.py --run");
        m_port = std::atoi(port);
        trust(pem);
    }

    std::string command(const std::string& json) const {
        HINTERNET session = WinHttpOpen(L"test", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        HINTERNET connection =
            WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(m_port), 0);
        HINTERNET request = WinHttpOpenRequest(connection, L"POST", L"/__bucket/control", nullptr,
                                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
        std::string answer;
        if (WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                               const_cast<char*>(json.data()), static_cast<DWORD>(json.size()),
                               static_cast<DWORD>(json.size()), 0) &&
            WinHttpReceiveResponse(request, nullptr)) {
            char buffer[65536];
            DWORD got = 0;
            while (WinHttpReadData(request, buffer, sizeof buffer, &got) && got > 0)
                answer.append(buffer, got);
        }
        WinHttpCloseHandle(request);
        WinHttpCloseHandle(connection);
        WinHttpCloseHandle(session);
        return answer;
    }

    void put(const std::string& path, std::string_view bytes) const {
        command(R"({"op":"put","path":")" + path + R"(","base64":")" + base64(bytes) + R"("})");
    }
    void fault(const std::string& path, const std::string& rule) const {
        command(R"({"op":"fault","path":")" + path + R"(","rule":)" + rule + "}");
    }
    void clear() const { command(R"({"op":"clear"})"); }
    // "user:password" the proxy requires from now on (Basic), until the next clear().
    void require_proxy_credentials(const std::string& credentials) const {
        command(R"({"op":"proxy_auth","credentials":")" + credentials + R"("})");
    }
    std::string requests() const { return command(R"({"op":"requests"})"); }

    int port() const { return m_port; }

    EnvironmentLookup environment() const {
        return environment_with_proxy("http://127.0.0.1:" + std::to_string(m_port));
    }
    static EnvironmentLookup environment_with_proxy(const std::string& proxy) {
        return [proxy](std::string_view name) -> std::optional<std::string> {
            if (name == "HTTPS_PROXY")
                return proxy;
            return std::nullopt;
        };
    }

private:
    static void trust(const std::string& pem) {
        DWORD size = 0;
        CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                             nullptr);
        std::vector<BYTE> der(size);
        CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                             nullptr);
        HCERTSTORE store =
            CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
        if (!store || !CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
            throw std::runtime_error("the test CA could not be trusted");
        CertCloseStore(store, 0);
    }

    int m_port = 0;
};

const WindowsBucket& bucket() {
    static const WindowsBucket instance;
    return instance;
}

constexpr const char* kBucket = "https://releases.velmora.example";

// Wine's WinHTTP (8) takes an interim "100 Continue" answer to a GET for an invalid server
// response and ends the request at once, where Windows skips it and waits for the final answer.
// The wait ends either way; only how differs.
bool ends_at_once_on_interim_answers(std::string_view rule) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool under_wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
    return under_wine && rule.find("continues") != std::string_view::npos;
}

class WinHttpTest : public ::testing::Test {
protected:
    void SetUp() override { bucket().clear(); }

    std::unique_ptr<HttpClient> client =
        make_http_client({launcher_user_agent(), bucket().environment()});

    static std::expected<std::string, HttpError> read_all(HttpResponse& response) {
        std::string body;
        for (;;) {
            auto piece = response.next_piece(5s);
            if (!piece)
                return std::unexpected(piece.error());
            if (!*piece)
                return body;
            body.append(**piece);
        }
    }
};

TEST_F(WinHttpTest, SendsTheLaunchersHeadersAndReturnsTheBodyAsSent) {
    const std::string bytes = "\x1F\x8B not gzip, never decoded";
    bucket().put("/pc-module/Hub.zip", bytes);
    auto response = client->get(
        {std::string(kBucket) + "/pc-module/Hub.zip", {{"Cache-Control", "no-cache"}}, 20s});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ((*response)->status(), 200);
    EXPECT_EQ((*response)->header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(read_all(**response), bytes);
    const std::string seen = bucket().requests();
    EXPECT_NE(seen.find(R"("user-agent": "VelmoraLauncher/0.1.0")"), std::string::npos) << seen;
    EXPECT_NE(seen.find(R"("accept": "*/*")"), std::string::npos) << seen;
    EXPECT_NE(seen.find(R"("cache-control": "no-cache")"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("accept-encoding"), std::string::npos) << seen;
}

TEST_F(WinHttpTest, StatusesAreAnswers) {
    bucket().fault("/pc-module/latest.json", R"({"status": 503})");
    auto failing = client->get({std::string(kBucket) + "/pc-module/latest.json", {}, 20s});
    ASSERT_TRUE(failing) << failing.error().text;
    EXPECT_EQ((*failing)->status(), 503);
    auto missing = client->get({std::string(kBucket) + "/nowhere/latest.json", {}, 20s});
    ASSERT_TRUE(missing) << missing.error().text;
    EXPECT_EQ((*missing)->status(), 404);
}

TEST_F(WinHttpTest, FollowsTenRedirectsButNotEleven) {
    bucket().put("/pc-module/Hub.zip", "package");
    bucket().fault("/pc-module/Hub.zip", R"({"redirects": 10})");
    auto ten = client->get({std::string(kBucket) + "/pc-module/Hub.zip", {}, std::nullopt});
    ASSERT_TRUE(ten) << ten.error().text;
    EXPECT_EQ((*ten)->status(), 200);
    EXPECT_EQ(read_all(**ten), "package");

    bucket().fault("/pc-module/Hub.zip", R"({"redirects": 11})");
    auto eleven = client->get({std::string(kBucket) + "/pc-module/Hub.zip", {}, std::nullopt});
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error().kind, HttpErrorKind::no_answer);
}

TEST_F(WinHttpTest, RefusesACertificateNobodyTrusts) {
    auto response =
        client->get({"https://untrusted.velmora.example/pc-module/latest.json", {}, 20s});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::no_answer) << response.error().text;
}

TEST_F(WinHttpTest, EachPieceIsAwaitedForAtMostTheGivenTime) {
    bucket().put("/pc-module/Hub.zip", std::string(2000, 'x'));
    bucket().fault("/pc-module/Hub.zip", R"({"piece": 1000, "pause_after": 1000, "pause": 4})");
    auto response = client->get({std::string(kBucket) + "/pc-module/Hub.zip", {}, std::nullopt});
    ASSERT_TRUE(response) << response.error().text;
    auto first = (*response)->next_piece(3s);
    ASSERT_TRUE(first && *first) << (first ? "end" : first.error().text);
    const auto start = std::chrono::steady_clock::now();
    auto second = (*response)->next_piece(1s);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, HttpErrorKind::timed_out) << second.error().text;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(WinHttpTest, TheWholeRequestLimitCoversTheWaitForTheAnswer) {
    bucket().put("/pc-module/latest.json", "{}");
    bucket().fault("/pc-module/latest.json", R"({"delay": 4})");
    const auto start = std::chrono::steady_clock::now();
    auto response = client->get({std::string(kBucket) + "/pc-module/latest.json", {}, 1s});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::timed_out) << response.error().text;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(WinHttpTest, ADroppedConnectionIsATransferError) {
    bucket().put("/pc-module/Hub.zip", std::string(100'000, 'x'));
    bucket().fault("/pc-module/Hub.zip", R"({"drop_after": 50000})");
    auto response = client->get({std::string(kBucket) + "/pc-module/Hub.zip", {}, std::nullopt});
    ASSERT_TRUE(response) << response.error().text;
    const auto body = read_all(**response);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().kind, HttpErrorKind::transfer) << body.error().text;
}

class WindowsDownloadTest : public WinHttpTest {
protected:
    testing::TempFolder folder;
    NoProgress progress;
    CancelFlag cancel{false};
    std::string bytes = std::string(3 * 1024 * 1024 + 5, 'q');
    Release release = [this] {
        bucket().put("/pc-module/Hub.zip", bytes);
        Release r;
        r.download_url = std::string(kBucket) + "/pc-module/Hub.zip";
        r.file_name = "Hub.zip";
        r.size_bytes = bytes.size();
        r.sha256 = sha256_hex(bytes);
        return r;
    }();

    std::expected<std::filesystem::path, DownloadError> download() {
        return download_package(
            *client, DownloadTarget{folder / "downloads", "gaming-hub", progress}, release, cancel);
    }
};

TEST_F(WindowsDownloadTest, DownloadsVerifiesAndRenames) {
    const auto result = download();
    ASSERT_TRUE(result) << result.error().text;
    std::ifstream in(*result, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    EXPECT_FALSE(std::filesystem::exists(folder / "downloads" / "Hub.zip.part"));
}

TEST_F(WindowsDownloadTest, FailuresGiveTheirSentencesAndLeaveNoPartialFile) {
    const std::pair<const char*, std::string_view> cases[] = {
        {R"({"extra_bytes": 1})", kChecksumMismatch},
        {R"({"status": 404})", kDownloadInterrupted},
        {R"({"drop_after": 1000000})", kDownloadInterrupted},
    };
    for (const auto& [rule, sentence] : cases) {
        bucket().fault("/pc-module/Hub.zip", rule);
        const auto result = download();
        ASSERT_FALSE(result) << rule;
        EXPECT_EQ(result.error().text, sentence) << rule;
        EXPECT_FALSE(std::filesystem::exists(folder / "downloads" / "Hub.zip.part")) << rule;
    }
    bucket().fault("/pc-module/Hub.zip", "{}");
    cancel = true;
    const auto cancelled = download();
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().text, kDownloadCancelled);
}

TEST_F(WindowsDownloadTest, APartialFileThatCannotBeCreatedGivesAccessDenied) {
    // A folder where the partial file belongs: opening it for writing is refused with 5.
    std::filesystem::create_directories(folder / "downloads" / "Hub.zip.part");
    const auto result = download();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, DownloadErrorKind::not_saved);
    EXPECT_TRUE(result.error().text.starts_with("The download could not be saved to disk ("))
        << result.error().text;
    EXPECT_TRUE(result.error().text.ends_with(" (os error 5)).")) << result.error().text;
}

TEST_F(WinHttpTest, FetchesAndValidatesTheManifest) {
    bucket().put(
        "/pc-module/latest.json",
        R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"https://releases.velmora.example/pc-module/Hub.zip","size_bytes":12,"sha256":")" +
            std::string(64, 'c') + R"("}}})");
    const auto fetched = fetch_release(*client, "pc-module");
    ASSERT_TRUE(fetched) << fetched.error();
    ASSERT_TRUE(*fetched);
    EXPECT_EQ((*fetched)->version, "2.0.0");

    const auto missing = fetch_release(*client, "tavelle-engine");
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(*missing);

    bucket().fault("/pc-module/latest.json", R"({"redirects": 11})");
    const auto eleven = fetch_release(*client, "pc-module");
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error(), kServerUnreachable);
}

TEST_F(WinHttpTest, TheWaitForTheAnswerIsBoundedHoweverTheServerStalls) {
    bucket().put("/pc-module/Hub.zip", "package");
    for (const char* rule : {R"({"delay": 10})", R"({"header_interval": 1})",
                             R"({"continues": 10, "continue_interval": 1})"}) {
        bucket().fault("/pc-module/Hub.zip", rule);
        const auto start = std::chrono::steady_clock::now();
        auto response = client->get({.url = std::string(kBucket) + "/pc-module/Hub.zip",
                                     .headers = {},
                                     .timeout = std::nullopt,
                                     .answer_wait = 1500ms});
        EXPECT_FALSE(response) << rule;
        if (!response) {
            EXPECT_EQ(response.error().kind, ends_at_once_on_interim_answers(rule)
                                                 ? HttpErrorKind::no_answer
                                                 : HttpErrorKind::timed_out)
                << response.error().text;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 8s) << rule;
    }
}

TEST_F(WinHttpTest, FollowsRedirectsOnlyToHttps) {
    bucket().put("/pc-module/latest.json", "{}");
    bucket().fault("/pc-module/latest.json",
                   R"({"redirect_to": "http://releases.velmora.example/pc-module/latest.json"})");
    auto response = client->get({std::string(kBucket) + "/pc-module/latest.json", {}, 20s});
    ASSERT_FALSE(response) << "status " << (*response)->status();
    EXPECT_EQ(response.error().kind, HttpErrorKind::no_answer);
    const std::string seen = bucket().requests();
    EXPECT_EQ(seen.find(R"("scheme": "http")"), std::string::npos) << seen;

    bucket().put("/pc-module/moved.json", "moved");
    bucket().fault("/pc-module/latest.json",
                   R"({"redirect_to": "https://releases.velmora.example/pc-module/moved.json"})");
    auto followed = client->get({std::string(kBucket) + "/pc-module/latest.json", {}, 20s});
    ASSERT_TRUE(followed) << followed.error().text;
    EXPECT_EQ((*followed)->status(), 200);
    EXPECT_EQ(read_all(**followed), "moved");
}

TEST_F(WinHttpTest, PassesTheProxysCredentialsAndRefusesProxiesItCannotSpeakTo) {
    bucket().put("/pc-module/latest.json", "{}");
    bucket().require_proxy_credentials("user name:p@ss:word");
    const std::string address = "127.0.0.1:" + std::to_string(bucket().port());
    const std::pair<std::string, bool> cases[] = {
        {"http://user%20name:p%40ss%3Aword@" + address, true},
        {"http://user%20name:wrong@" + address, false},
        {"http://" + address, false},
        {"socks5://user%20name:p%40ss%3Aword@" + address, false},
    };
    for (const auto& [proxy, reaches] : cases) {
        auto through =
            make_http_client({launcher_user_agent(), WindowsBucket::environment_with_proxy(proxy)});
        auto response = through->get({std::string(kBucket) + "/pc-module/latest.json", {}, 20s});
        EXPECT_EQ(response && (*response)->status() == 200, reaches)
            << proxy << ": "
            << (response ? std::to_string((*response)->status()) : response.error().text);
    }
    // The SOCKS proxy was never spoken to in HTTP: only the one good request got through.
    const std::string seen = bucket().requests();
    std::size_t entries = 0;
    for (auto at = seen.find(R"("path":)"); at != std::string::npos;
         at = seen.find(R"("path":)", at + 1))
        ++entries;
    EXPECT_EQ(entries, 1u) << seen;
}

TEST_F(WindowsDownloadTest, CancelEndsTheDownloadWhereverTheServerStalls) {
    const std::pair<const char*, std::string> cases[] = {
        {R"({"delay": 30})", "releases.velmora.example"},
        {R"({"header_interval": 1})", "releases.velmora.example"},
        {R"({"continues": 60, "continue_interval": 1})", "releases.velmora.example"},
        {R"({"piece": 65536, "pause_after": 1, "pause": 30})", "releases.velmora.example"},
        {"{}", "stalled.velmora.example"},
    };
    for (const auto& [rule, host] : cases) {
        bucket().fault("/pc-module/Hub.zip", rule);
        release.download_url = "https://" + host + "/pc-module/Hub.zip";
        cancel = false;
        auto running = std::async(std::launch::async, [&] { return download(); });
        std::this_thread::sleep_for(1500ms); // stuck in the server's stall by now
        const auto cancelled_at = std::chrono::steady_clock::now();
        cancel = true;
        EXPECT_EQ(running.wait_for(20s), std::future_status::ready)
            << rule << ": the cancel was not honoured";
        EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 20s) << rule;
        const auto result = running.get();
        ASSERT_FALSE(result) << rule;
        EXPECT_EQ(result.error().text,
                  ends_at_once_on_interim_answers(rule) ? kDownloadInterrupted : kDownloadCancelled)
            << rule;
        EXPECT_FALSE(std::filesystem::exists(folder / "downloads" / "Hub.zip.part")) << rule;
    }
}

TEST_F(WindowsDownloadTest, TheConnectLimitCoversAStalledTlsHandshake) {
    release.download_url = "https://stalled.velmora.example/pc-module/Hub.zip";
    const auto start = std::chrono::steady_clock::now();
    const auto result = download();
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, kDownloadInterrupted);
    EXPECT_GE(waited, 14s);
    EXPECT_LT(waited, 40s) << "the handshake never ends: only the connect limit stops it";
}

} // namespace
} // namespace velmora
