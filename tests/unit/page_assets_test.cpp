// The page's files as the window host serves them.

#include "src/host/embedded_assets.h"
#include "src/host/page_policy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Walks the whole embedded table, so a file whose data no longer matches its recorded size fails
// here by path. The table must not be empty, or the loop would pass without checking anything.
TEST(EmbeddedAssets, EveryFileDecodesToItsOriginalSize) {
    ASSERT_FALSE(embedded_files().empty());
    for (const auto& file : embedded_files()) {
        auto bytes = decode_embedded_file(file);
        ASSERT_TRUE(bytes.has_value()) << bytes.error();
        EXPECT_EQ(bytes->size(), file.size) << file.path;
    }
}

// Lookup compares paths as given: "/" is the one alias shown, for "/index.html", while a path with
// ".." or without its leading slash finds nothing.
TEST(EmbeddedAssets, ThePageIsServedForTheRootAndUnknownPathsAreNot) {
    const auto* page = find_embedded_file("/");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->path, "/index.html");
    EXPECT_NE(decode_embedded_file(*page)->find("<html"), std::string::npos);
    EXPECT_EQ(find_embedded_file("/missing.js"), nullptr);
    EXPECT_EQ(find_embedded_file("/../index.html"), nullptr);
    EXPECT_EQ(find_embedded_file("index.html"), nullptr);
}

TEST(EmbeddedAssets, DamagedDataIsReportedNotServed) {
    const unsigned char garbage[] = {1, 2, 3, 4};
    // Four bytes that claim to decode to ten; the failure has to come back as an error value that
    // names the path.
    EmbeddedFile damaged{"/x.js", garbage, sizeof(garbage), 10};
    EXPECT_EQ(decode_embedded_file(damaged), fail("embedded file /x.js could not be decoded"));
}

TEST(EmbeddedAssets, MimeTypes) {
    // The type follows the last extension of the last path segment, ignoring letter case:
    // "/archive.js.gz" counts as gz, and "/dir.js/file" has no extension, so both get the binary
    // default.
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

TEST(PagePolicy, OnlyTheEmbeddedOriginIsThePage) {
    EXPECT_TRUE(is_page_address("app://localhost/index.html"));
    EXPECT_TRUE(is_page_address("app://localhost/index.html#library"));
    EXPECT_TRUE(is_page_address("app://localhost"));
    // This begins with the accepted origin but the host name goes on, so a bare prefix comparison
    // would let it through.
    EXPECT_FALSE(is_page_address("app://localhost.evil.example/index.html"));
    // Everything before "@" is user information, which makes evil.example the host here.
    EXPECT_FALSE(is_page_address("app://localhost@evil.example/"));
    EXPECT_FALSE(is_page_address("https://localhost/index.html"));
    EXPECT_FALSE(is_page_address("about:blank"));
    EXPECT_FALSE(is_page_address("file:///etc/passwd"));
}

} // namespace
} // namespace velmora
