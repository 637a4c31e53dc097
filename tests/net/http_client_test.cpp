// The platform's HTTP client against the local bucket: real TLS, a real CONNECT proxy.

#include "src/net/route_sharing.h"
#include "tests/net/bucket_client.h"
#include "tests/net/client_quirks.h"

#include <gtest/gtest.h>
#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Sends requests through the fixture's client and checks the status, headers, body pieces and kind
// of error that come back. A fault rule on a path makes the bucket delay, slow, cut or redirect
// its answer; a later rule replaces it, and an empty one clears it. get() returns once the answer
// has begun, and the body is then drawn piece by piece, so an error can come from either step and
// the tests tell the two apart. The bucket's own record of requests and connections shows what
// really reached it.
constexpr const char* kBucket = "https://releases.velmora.example";

class HttpClientTest : public testing::BucketClientTest {
protected:
    // The whole body, or the error that ended it.
    static std::expected<std::string, HttpError> read_all(HttpResponse& response,
                                                          std::chrono::milliseconds wait = 5s) {
        std::string body;
        // next_piece has three outcomes: an error, an empty optional at the end of the body, or a
        // piece. The wait applies to each piece and not to the whole body, so four pieces with a
        // wait of 5 s may take close to 20 s.
        for (;;) {
            auto piece = response.next_piece(wait);
            if (!piece)
                return std::unexpected(piece.error());
            if (!*piece)
                return body;
            EXPECT_FALSE((*piece)->empty());
            body.append(**piece);
        }
    }
};

TEST_F(HttpClientTest, SendsTheLaunchersHeadersAndReturnsTheBodyAsSent) {
    // 1F 8B are the bytes a gzip stream begins with, so a client that decoded by content would
    // change or reject this body.
    const std::string bytes = "\x1F\x8B not really gzip, and never decoded";
    bucket.put("/pc-module/Hub.zip", bytes);
    auto response = client->get(
        {std::string(kBucket) + "/pc-module/Hub.zip", {{"Cache-Control", "no-cache"}}, 20s});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ((*response)->status(), 200);
    EXPECT_EQ((*response)->header("content-type"), "application/octet-stream");
    EXPECT_EQ(read_all(**response), bytes);

    const auto seen = bucket.requests();
    ASSERT_EQ(seen.size(), 1u);
    const auto& headers = seen[0]["headers"];
    EXPECT_EQ(headers["user-agent"], "VelmoraLauncher/0.1.0");
    EXPECT_EQ(headers["accept"], "*/*");
    EXPECT_EQ(headers["cache-control"], "no-cache");
    EXPECT_FALSE(headers.contains("accept-encoding"));
}

TEST_F(HttpClientTest, StatusesAreAnswersNotErrors) {
    bucket.fault("/pc-module/latest.json", {{"status", 503}});
    // Only the first entry spells out std::pair; it fixes the element type, and the second is
    // converted to it. The 503 comes from the rule although no file was put, the 404 from a path
    // that has neither file nor rule.
    for (const auto& [path, status] :
         {std::pair{"/pc-module/latest.json", 503}, {"/nowhere/latest.json", 404}}) {
        auto response = client->get({std::string(kBucket) + path, {}, 20s});
        ASSERT_TRUE(response) << response.error().text;
        EXPECT_EQ((*response)->status(), status);
    }
}

TEST_F(HttpClientTest, FollowsTenRedirectsButNotEleven) {
    bucket.put("/pc-module/Hub.zip", "package");
    bucket.put("/launcher/Setup.exe", "setup");
    bucket.fault("/pc-module/Hub.zip", {{"redirects", 10}});
    bucket.fault("/launcher/Setup.exe", {{"redirects", 11}});

    auto ten = client->get({std::string(kBucket) + "/pc-module/Hub.zip", {}, std::nullopt});
    ASSERT_TRUE(ten) << ten.error().text;
    EXPECT_EQ((*ten)->status(), 200);
    EXPECT_EQ(read_all(**ten), "package");

    auto eleven = client->get({std::string(kBucket) + "/launcher/Setup.exe", {}, std::nullopt});
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error().kind, HttpErrorKind::no_answer);
}

TEST_F(HttpClientTest, RefusesACertificateNobodyTrusts) {
    auto response =
        client->get({"https://untrusted.velmora.example/pc-module/latest.json", {}, 20s});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::no_answer);
    // The certificate is judged during the TLS handshake, before an HTTP request is sent, so the
    // bucket has nothing to record.
    EXPECT_TRUE(bucket.requests().empty());
}

TEST_F(HttpClientTest, TheWholeRequestLimitCoversTheWaitForTheAnswer) {
    bucket.put("/pc-module/latest.json", "{}");
    bucket.fault("/pc-module/latest.json", {{"delay", 3}});
    const auto start = std::chrono::steady_clock::now();
    auto response = client->get({std::string(kBucket) + "/pc-module/latest.json", {}, 1s});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::timed_out);
    // The bound lies between the 1 s limit and the 3 s delay: staying under 2500 ms proves that
    // the client gave up before the answer came.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

TEST_F(HttpClientTest, TheWholeRequestLimitCoversReadingTheBody) {
    bucket.put("/pc-module/latest.json", std::string(4000, ' '));
    // Four pieces 0.6 s apart take about 1.8 s, so the 1 s limit runs out after the answer has
    // begun: get succeeds and the error comes from the body. The 10 s wait per piece below is too
    // long to be what ends the read.
    bucket.fault("/pc-module/latest.json", {{"piece", 1000}, {"interval", 0.6}});
    auto response = client->get({std::string(kBucket) + "/pc-module/latest.json", {}, 1s});
    ASSERT_TRUE(response) << response.error().text;
    const auto body = read_all(**response, 10s);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().kind, HttpErrorKind::timed_out);
}

TEST_F(HttpClientTest, EachPieceIsAwaitedForAtMostTheGivenTime) {
    bucket.put("/pc-module/Hub.zip", std::string(2000, 'x'));
    bucket.fault("/pc-module/Hub.zip", {{"piece", 1000}, {"pause_after", 1000}, {"pause", 3}});
    // The request as a whole has no limit, so the wait given to next_piece is what expires. The
    // first 1000 bytes arrive, then the 3 s pause outlasts the 500 ms wait.
    auto response = client->get({std::string(kBucket) + "/pc-module/Hub.zip", {}, std::nullopt});
    ASSERT_TRUE(response) << response.error().text;
    auto first = (*response)->next_piece(2s);
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->size(), 1000u);
    const auto start = std::chrono::steady_clock::now();
    auto second = (*response)->next_piece(500ms);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, HttpErrorKind::timed_out);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST_F(HttpClientTest, ABodyThatBreaksOffIsATransferError) {
    bucket.put("/pc-module/Hub.zip", std::string(100'000, 'x'));
    for (const nlohmann::json& rule :
         {nlohmann::json{{"drop_after", 50'000}}, nlohmann::json{{"length_delta", 1}}}) {
        bucket.fault("/pc-module/Hub.zip", rule);
        auto response =
            client->get({std::string(kBucket) + "/pc-module/Hub.zip", {}, std::nullopt});
        ASSERT_TRUE(response) << response.error().text;
        // Both rules leave the status and headers intact, so the fault shows only while the body
        // is read. read_all then drops the pieces it already had and returns the error alone.
        const auto body = read_all(**response);
        ASSERT_FALSE(body) << rule.dump();
        EXPECT_EQ(body.error().kind, HttpErrorKind::transfer) << rule.dump();
    }
}

// A manifest, its signature and the package, one after another: one connection, one handshake.
TEST_F(HttpClientTest, RequestsOneAfterAnotherShareOneConnection) {
    bucket.put("/pc-module/latest.json", "{}");
    bucket.put("/pc-module/latest.json.sig", "signature");
    bucket.put("/pc-module/Hub.zip", std::string(600'000, 'x'));
    for (const char* path : {"/pc-module/latest.json", "/pc-module/latest.json.sig",
                             "/pc-module/Hub.zip", "/pc-module/latest.json"}) {
        auto response = client->get({std::string(kBucket) + path, {}, 20s});
        ASSERT_TRUE(response) << path << ": " << response.error().text;
        ASSERT_TRUE(read_all(**response)) << path;
    }
    EXPECT_EQ(bucket.connections().size(), 1u);
    for (const auto& request : bucket.requests())
        EXPECT_EQ(request["connection"], 1) << request["path"];
}

// The requests of a start go out together: the manifests of every product, one of them
// unpublished, whose 404 body nobody reads. They take turns on one connection.
TEST_F(HttpClientTest, RequestsThatStartTogetherShareOneConnection) {
    const std::vector<std::string> published = {"/tavelle-engine/latest.json",
                                                "/pc-module/latest.json", "/launcher/latest.json"};
    for (const auto& path : published) {
        bucket.put(path, "{}");
        bucket.fault(path, {{"delay", 0.2}}); // so that they overlap
    }
    std::vector<std::thread> together;
    together.reserve(published.size() + 1);
    for (const auto& path : published)
        together.emplace_back([&, path] {
            auto response = client->get({std::string(kBucket) + path, {}, 20s});
            // A failed ASSERT returns from this lambda only, not from the test, so the thread
            // still ends normally and can be joined.
            ASSERT_TRUE(response) << response.error().text;
            EXPECT_EQ(read_all(**response), "{}");
        });
    together.emplace_back([&] {
        auto unpublished =
            client->get({std::string(kBucket) + "/tavelle-zerith/latest.json", {}, 20s});
        ASSERT_TRUE(unpublished) << unpublished.error().text;
        EXPECT_EQ((*unpublished)->status(), 404); // and its body left to the client
    });
    // The threads use the client and the bucket by reference, so they must end before the fixture
    // goes, and before the bucket's record is counted below.
    for (auto& request : together)
        request.join();
    EXPECT_EQ(bucket.connections().size(), 1u) << bucket.connections().dump();
    EXPECT_EQ(bucket.requests().size(), 4u);
}

// A download keeps its connection for minutes: the request beside it does not wait for it.
TEST_F(HttpClientTest, ARequestBesideADownloadGoesOutAtOnce) {
    bucket.put("/pc-module/Hub.zip", std::string(200'000, 'x'));
    // 200 pieces half a second apart would take about 100 s, so the download is still under way,
    // and holding its connection, while the second request runs.
    bucket.fault("/pc-module/Hub.zip", {{"piece", 1000}, {"interval", 0.5}});
    bucket.put("/pc-module/latest.json", "{}");
    auto download = client->get({std::string(kBucket) + "/pc-module/Hub.zip", {}, 60s});
    ASSERT_TRUE(download) << download.error().text;

    const auto start = std::chrono::steady_clock::now();
    auto manifest = client->get({std::string(kBucket) + "/pc-module/latest.json", {}, 20s});
    ASSERT_TRUE(manifest) << manifest.error().text;
    EXPECT_EQ(read_all(**manifest), "{}");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kRouteWait) << "it waited for its turn";
}

// A connection whose answer was left unread, broke off or was cancelled is closed, never handed
// to the next request with half an answer in it.
TEST_F(HttpClientTest, AConnectionLeftMidAnswerIsNotReused) {
    const std::string package(100'000, 'x');
    bucket.put("/pc-module/Hub.zip", package);
    const nlohmann::json rules[] = {
        {{"piece", 1000}, {"interval", 0.2}},
        {{"drop_after", 50'000}},
    };
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.dump());
        bucket.fault("/pc-module/Hub.zip", rule);
        {
            // The inner block ends the response's life before the next request is made, with the
            // body read only in part. What happens to the connection is therefore decided when the
            // response is destroyed.
            auto left = client->get({std::string(kBucket) + "/pc-module/Hub.zip", {}, 20s});
            ASSERT_TRUE(left) << left.error().text;
            ASSERT_TRUE((*left)->next_piece(5s));
        }
        // With the rule cleared, the next answer is whole. If it came over the old connection, the
        // rest of the earlier body would stand where its status line belongs.
        bucket.fault("/pc-module/Hub.zip", nlohmann::json::object());
        auto next = client->get({std::string(kBucket) + "/pc-module/Hub.zip", {}, 20s});
        ASSERT_TRUE(next) << next.error().text;
        EXPECT_EQ(read_all(**next), package);
    }
}

TEST_F(HttpClientTest, TheWaitForTheAnswerIsBoundedHoweverTheServerStalls) {
    bucket.put("/pc-module/Hub.zip", "package");
    // The second and third rules work at intervals of 1 s, which is shorter than the 1500 ms
    // limit. A limit that began anew whenever something arrived would not end them, so answer_wait
    // has to cover the whole time up to the final answer.
    const nlohmann::json rules[] = {
        {{"delay", 10}},
        {{"header_interval", 1}},
        {{"continues", 10}, {"continue_interval", 1}},
    };
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.dump());
        bucket.fault("/pc-module/Hub.zip", rule);
        const auto start = std::chrono::steady_clock::now();
        auto response = client->get({.url = std::string(kBucket) + "/pc-module/Hub.zip",
                                     .headers = {},
                                     .timeout = std::nullopt,
                                     .answer_wait = 1500ms});
        ASSERT_FALSE(response);
        // An interim answer is a 1xx status sent ahead of the final one. Where the client ends the
        // request over such answers, the error is no_answer; elsewhere the wait runs to its limit
        // and the error is timed_out.
        const bool ends_at_once =
            rule.contains("continues") && testing::interim_answers_end_the_request();
        EXPECT_EQ(response.error().kind,
                  ends_at_once ? HttpErrorKind::no_answer : HttpErrorKind::timed_out)
            << response.error().text;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 8s) << "before the server's stall ends";
    }
}

TEST_F(HttpClientTest, ACancelledRequestEndsAtOnceAndSaysSo) {
    bucket.put("/pc-module/Hub.zip", "package");
    bucket.fault("/pc-module/Hub.zip", {{"delay", 10}});
    CancelFlag cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(1s);
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    // Neither timeout nor answer_wait is set, so the flag is what has to end the request before
    // the 10 s delay is over. The request holds a pointer to the flag, which must outlive the
    // call.
    auto response = client->get({.url = std::string(kBucket) + "/pc-module/Hub.zip",
                                 .headers = {},
                                 .timeout = std::nullopt,
                                 .answer_wait = std::nullopt,
                                 .cancel = &cancel});
    // Joined before the assertions, because a failed ASSERT returns from the test, and destroying
    // a thread that is still joinable calls std::terminate.
    canceller.join();
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::cancelled) << response.error().text;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s) << "before the server's stall ends";
}

TEST_F(HttpClientTest, FollowsRedirectsOnlyToHttps) {
    // The port also serves the bucket host over plain HTTP, as the client's HTTP proxy.
    client = make_http_client(
        {launcher_user_agent(), bucket.environment({{"HTTP_PROXY", bucket.proxy()}})});
    bucket.put("/pc-module/latest.json", "{}");
    bucket.fault("/pc-module/latest.json",
                 {{"redirect_to", "http://releases.velmora.example/pc-module/latest.json"}});
    auto response = client->get({std::string(kBucket) + "/pc-module/latest.json", {}, 20s});
    ASSERT_FALSE(response) << "status " << (*response)->status();
    EXPECT_EQ(response.error().kind, HttpErrorKind::no_answer);
    // With HTTP_PROXY set, a followed redirect would have reached the bucket and been recorded
    // with scheme "http". Without that proxy the plain address could fail for want of a route and
    // look like a refusal, so this record is the real proof.
    const auto seen = bucket.requests();
    ASSERT_EQ(seen.size(), 1u) << seen.dump();
    EXPECT_EQ(seen[0]["scheme"], "https");

    // A redirect to an https address is followed.
    bucket.put("/pc-module/moved.json", "moved");
    bucket.fault("/pc-module/latest.json",
                 {{"redirect_to", "https://releases.velmora.example/pc-module/moved.json"}});
    auto followed = client->get({std::string(kBucket) + "/pc-module/latest.json", {}, 20s});
    ASSERT_TRUE(followed) << followed.error().text;
    EXPECT_EQ((*followed)->status(), 200);
    EXPECT_EQ(read_all(**followed), "moved");
}

// Only the right credentials open the tunnel; whatever a case's client could not get through,
// the bucket never saw.
TEST_F(HttpClientTest, PassesTheProxysCredentials) {
    bucket.put("/pc-module/latest.json", "{}");
    bucket.require_proxy_credentials("user name:p@ss:word");
    const std::string address = "127.0.0.1:" + std::to_string(bucket.port());
    // Inside the proxy address the space, @ and colon of the credentials are percent-encoded,
    // because there they would act as separators: p%40ss%3Aword stands for p@ss:word. In Basic
    // credentials the user name ends at the first colon, so the password keeps its own.
    const std::pair<std::string, bool> cases[] = {
        {"http://user%20name:p%40ss%3Aword@" + address, true},
        {"http://user%20name:wrong@" + address, false},
        {"http://" + address, false},
    };
    std::size_t reached = 0;
    for (const auto& [proxy, right_credentials] : cases) {
        // Each case's client must open its own tunnel and show its own credentials. Windows keeps
        // connections per session, and each set of credentials has a session of its own; Wine
        // keeps them per process and proxy address, so it would hand this client the tunnel the
        // case before opened with the right credentials.
        bucket.close_connections();
        auto through =
            make_http_client({launcher_user_agent(), bucket.environment({{"HTTPS_PROXY", proxy}})});
        auto response = through->get({std::string(kBucket) + "/pc-module/latest.json", {}, 20s});
        // Where the platform's client does not open tunnels with credentials, even the right ones
        // are expected to fail, and reached stays 0.
        const bool reaches = right_credentials && testing::proxy_credentials_open_tunnels();
        EXPECT_EQ(response.has_value(), reaches)
            << proxy << ": " << (response ? "reached" : response.error().text);
        if (response) {
            EXPECT_EQ((*response)->status(), 200) << proxy;
            ++reached;
        } else {
            // The proxy's 407 does not come back as a status: a tunnel that was refused is
            // no_answer to the caller.
            EXPECT_EQ(response.error().kind, HttpErrorKind::no_answer) << proxy;
        }
    }
    // A refused tunnel carries no request, so the bucket's record must match the successes
    // exactly; a request that got through in spite of an error would make it larger.
    EXPECT_EQ(bucket.requests().size(), reached) << bucket.requests().dump();
}

TEST_F(HttpClientTest, AClosedPortIsNoAnswer) {
    auto nowhere = make_http_client(
        {launcher_user_agent(), bucket.environment({{"HTTPS_PROXY", "http://127.0.0.1:1"}})});
    auto response = nowhere->get({std::string(kBucket) + "/pc-module/latest.json", {}, 20s});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpErrorKind::no_answer);
}

} // namespace
} // namespace velmora
