// The page's files as the window host serves them.

#include "src/host/embedded_assets.h"
#include "src/host/page_policy.h"
#include "src/host/page_response.h"
#include "tests/support/file_text.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace velmora {
namespace {

using testing::read_file;

// Every file of the built page is embedded, and each decodes to exactly the bytes on disk.
TEST(EmbeddedAssets, EveryFileDecodesToTheBuiltPage) {
    const std::filesystem::path page_dir = VELMORA_PAGE_DIR;
    std::set<std::string> on_disk;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(page_dir)) {
        if (entry.is_regular_file()) {
            // Builds the key in the form the embedded paths use: relative to the page folder,
            // forward slashes on every platform, and a leading slash, so assets/app.js under
            // page_dir becomes "/assets/app.js".
            on_disk.insert("/" + entry.path().lexically_relative(page_dir).generic_string());
        }
    }
    std::set<std::string> embedded;
    for (const auto& file : embedded_files()) {
        embedded.insert(std::string(file.path));
        auto bytes = decode_embedded_file(file);
        // Stops the test here on failure, because the checks below dereference the result, which
        // then holds an error and no bytes.
        ASSERT_TRUE(bytes.has_value()) << bytes.error();
        EXPECT_EQ(bytes->size(), file.size) << file.path;
        // substr(1) drops the leading slash. Joined with it, "/index.html" would count as an
        // absolute path and replace page_dir instead of extending it. Comparing inside EXPECT_TRUE
        // keeps a mismatch from printing both files whole.
        EXPECT_TRUE(*bytes == read_file(page_dir / std::string(file.path.substr(1))))
            << file.path << " differs from the built page";
    }
    // Two empty sets are equal, so without this an empty build folder would pass the comparison
    // below.
    EXPECT_FALSE(embedded.empty());
    EXPECT_EQ(embedded, on_disk);
}

// The lookup takes a path as it is written. "/" stands for "/index.html", but dot segments are not
// resolved and a path without its leading slash matches nothing.
TEST(EmbeddedAssets, ThePageIsServedForTheRootAndUnknownPathsAreNot) {
    const auto* page = find_embedded_file("/");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->path, "/index.html");
    EXPECT_NE(decode_embedded_file(*page)->find("<html"), std::string::npos);
    EXPECT_EQ(find_embedded_file("/missing.js"), nullptr);
    EXPECT_EQ(find_embedded_file("/../index.html"), nullptr);
    EXPECT_EQ(find_embedded_file("index.html"), nullptr);
}

// Both hosts answer from the same builder: every embedded file on either origin with its bytes
// and headers, the page for the bare origin, and 404 for everything else.
TEST(PageResponse, ServesEveryFileWithItsHeadersOnBothOrigins) {
    using Headers = std::vector<std::pair<std::string_view, std::string>>;
    const std::string policy(kContentSecurityPolicy);
    for (const std::string_view origin : {kPageOrigin, kWebView2PageOrigin}) {
        for (const auto& file : embedded_files()) {
            // The embedded paths begin with a slash, so the origin is joined to them without one.
            const auto response =
                page_response(std::string(origin) + std::string(file.path), origin);
            EXPECT_EQ(response.status, 200) << file.path;
            EXPECT_EQ(response.reason, "OK");
            EXPECT_TRUE(response.body == *decode_embedded_file(file)) << file.path;
            // The headers are compared as an ordered list, so their order is part of the
            // expectation; the not-found test below relies on it when it reads them by index.
            EXPECT_EQ(response.headers,
                      (Headers{{"Content-Type", std::string(mime_type_for(file.path))},
                               {"Content-Security-Policy", policy},
                               {"X-Content-Type-Options", "nosniff"},
                               {"Cache-Control", std::string(cache_control_for(file.path))}}))
                << file.path;
        }
        const std::string page = *decode_embedded_file(*find_embedded_file("/"));
        // Query and fragment play no part in choosing the file: "/index.html?x=1#top" is answered
        // as "/index.html". When nothing, "?" or "#" follows the origin directly, the path is
        // empty and gives the page as "/" does.
        for (const std::string& address :
             {std::string(origin), std::string(origin) + "/", std::string(origin) + "?a=1",
              std::string(origin) + "/index.html?x=1#top", std::string(origin) + "#top"}) {
            const auto response = page_response(address, origin);
            EXPECT_EQ(response.status, 200) << address;
            EXPECT_TRUE(response.body == page) << address;
        }
    }
}

TEST(PageResponse, AnythingElseIsNotFoundAndNeverStored) {
    // The first two have the right origin but name no embedded file. "localhost.evil" and
    // "localhost@evil" begin with the origin's text yet lead to another host (before an "@" stands
    // a user name), so a plain prefix comparison would let them in. The others show that each
    // origin is refused where the other one is expected, and that an empty address is answered
    // rather than failing.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"app://localhost/missing.js", kPageOrigin},
        {"app://localhost/../index.html", kPageOrigin},
        {"app://localhost.evil/index.html", kPageOrigin},
        {"app://localhost@evil/index.html", kPageOrigin},
        {"https://app.velmora.localhost/index.html", kPageOrigin},
        {"app://localhost/index.html", kWebView2PageOrigin},
        {"https://app.velmora.localhost.example/index.html", kWebView2PageOrigin},
        {"", kPageOrigin},
    };
    for (const auto& [address, origin] : cases) {
        const auto response = page_response(address, origin);
        EXPECT_EQ(response.status, 404) << address;
        EXPECT_EQ(response.reason, "Not Found");
        EXPECT_EQ(response.body, "Not found");
        // Guards the indexing below. The positions are those of a served file: type, policy,
        // nosniff, caching. A 404 therefore carries the page's policy too.
        ASSERT_EQ(response.headers.size(), 4u);
        EXPECT_EQ(response.headers[0].second, "text/plain; charset=utf-8");
        EXPECT_EQ(response.headers[1].second, kContentSecurityPolicy);
        EXPECT_EQ(response.headers[3].second, "no-store");
    }
}

TEST(EmbeddedAssets, DamagedDataIsReportedNotServed) {
    const unsigned char garbage[] = {1, 2, 3, 4};
    // sizeof gives the array's true length, so decoding has to fail on the bytes themselves.
    EmbeddedFile damaged{"/x.js", garbage, sizeof(garbage), 10};
    // The whole message is compared, so the error has to name the file that is damaged.
    EXPECT_EQ(decode_embedded_file(damaged), fail("embedded file /x.js could not be decoded"));
}

TEST(EmbeddedAssets, MimeTypes) {
    // The type follows the last extension of the last path segment, in either case: ".CSS" is a
    // style sheet, "archive.js.gz" goes by ".gz", and the dot in "/dir.js/file" belongs to a
    // folder, which leaves no extension. Whatever is not recognised becomes
    // application/octet-stream.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/app-1a2b.js", "text/javascript; charset=utf-8"},
        {"/assets/style.CSS", "text/css; charset=utf-8"},
        {"/fonts/inter.woff2", "font/woff2"},
        {"/img/logo.svg", "image/svg+xml"},
        {"/img/card.png", "image/png"},
        {"/README", "application/octet-stream"},
        {"/archive.js.gz", "application/octet-stream"},
        {"/dir.js/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(mime_type_for(path), type) << path;
    }
}

// A file cached for good must never change under its name: the build names each one under
// /assets/ after a hash of its contents, and the page itself, which names them, is never stored.
TEST(EmbeddedAssets, OnlyFilesNamedAfterTheirContentsAreCached) {
    EXPECT_EQ(cache_control_for("/index.html"), "no-store");
    EXPECT_EQ(cache_control_for("/style.css"), "no-store");
    // 31536000 seconds are 365 days.
    EXPECT_EQ(cache_control_for("/assets/index-Z4wh1uCI.js"), "max-age=31536000, immutable");
    // The name must end in a hyphen, exactly eight characters and a lower-case extension, as
    // "index-Z4wh1uCI.js" does. regex_match needs the whole path to fit, not a part of it.
    const std::regex hashed(R"(/assets/[\w.-]+-[\w-]{8}\.[a-z0-9]+)");
    // Tests the pattern itself: if it accepted a name without a hash, the loop below would prove
    // nothing.
    ASSERT_FALSE(std::regex_match(std::string("/assets/app.js"), hashed));
    for (const auto& file : embedded_files()) {
        // Files that are not stored may have any name, so just the cached ones are held to the
        // pattern.
        if (cache_control_for(file.path) != "no-store") {
            std::string path(file.path);
            EXPECT_TRUE(std::regex_match(path, hashed)) << path << " is cached without a hash";
        }
    }
}

TEST(PagePolicy, OnlyTheEmbeddedOriginIsThePage) {
    EXPECT_TRUE(is_page_address("app://localhost/index.html"));
    EXPECT_TRUE(is_page_address("app://localhost/index.html#library"));
    EXPECT_TRUE(is_page_address("app://localhost"));
    EXPECT_FALSE(is_page_address("app://localhost.evil.example/index.html"));
    EXPECT_FALSE(is_page_address("app://localhost@evil.example/"));
    EXPECT_FALSE(is_page_address("https://localhost/index.html"));
    EXPECT_FALSE(is_page_address("about:blank"));
    EXPECT_FALSE(is_page_address("file:///etc/passwd"));
}

TEST(PagePolicy, TheWebView2OriginFollowsTheSameRule) {
    const std::pair<std::string_view, bool> cases[] = {
        {"https://app.velmora.localhost/index.html", true},
        {"https://app.velmora.localhost?x=1", true},
        {"https://app.velmora.localhost", true},
        {"https://app.velmora.localhost.evil.example/", false},
        {"https://app.velmora.localhost@evil.example/", false},
        {"https://app.velmora.localhost:8443/", false},
        {"http://app.velmora.localhost/index.html", false},
        {"app://localhost/index.html", false},
    };
    for (const auto& [uri, allowed] : cases) {
        EXPECT_EQ(is_page_address(uri, kWebView2PageOrigin), allowed) << uri;
    }
}

} // namespace
} // namespace velmora
