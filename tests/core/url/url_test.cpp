/*
 * Checks URL parsing against fixed expectations that need no outside program. One table runs each
 * input through parsing and serializing and compares the text, with refusals in the same table; a
 * second test looks at the parsed parts directly, which the joined text would not show.
 */
#include "core/url/url.h"

#include <gtest/gtest.h>

namespace velmora::url {
namespace {

// Folds a refusal into the word "failure", so accepted and refused inputs share one table. No
// accepted URL can be mistaken for it, since each starts with "https:".
std::string serialized(std::string_view input) {
    const auto url = parse_url(input);
    return url ? url->serialize() : "failure";
}

// Some results take a few steps. In 1.2.3. the last number fills the two remaining bytes, giving
// 1.2.0.3. In [1:0:0:2:0:0:0:3] only the longer run of zeros becomes ::. In
// /./a/../b/%2e/%2E%2e/c, the .. removes a, %2e is a single dot and %2E%2e removes b, which leaves
// /c.
TEST(Url, NormalizesTheWayBrowsersDo) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"https://releases.velmora.example/pc-module/Hub.zip",
         "https://releases.velmora.example/pc-module/Hub.zip"},
        {"HTTPS://Releases.VELMORA.example:443/a", "https://releases.velmora.example/a"},
        {" \x01https://h/a\x7f \x1f", "https://h/a%7F"},
        {"ht\ttps://h\n/a\r/b", "https://h/a/b"},
        {"https:h/x", "https://h/x"},
        {"https:\\\\h\\a\\b", "https://h/a/b"},
        {"https://h", "https://h/"},
        {"https://h?", "https://h/?"},
        {"https://h#", "https://h/#"},
        {"https://h:8443/", "https://h:8443/"},
        {"https://h:0443/", "https://h/"},
        {"https://h:/", "https://h/"},
        {"https://u:p@h/", "https://u:p@h/"},
        {"https://@h/", "https://h/"},
        {"https://a@b:c@h/", "https://a%40b:c@h/"},
        {"https://%41B.example/", "https://ab.example/"},
        {"https://0x7f.1/", "https://127.0.0.1/"},
        {"https://4294967295/", "https://255.255.255.255/"},
        {"https://1.2.3./", "https://1.2.0.3/"},
        {"https://[0:0:0:0:0:0:0:1]/", "https://[::1]/"},
        {"https://[1:0:0:2:0:0:0:3]/", "https://[1:0:0:2::3]/"},
        {"https://[::ffff:1.2.3.4]/", "https://[::ffff:102:304]/"},
        {"https://h/./a/../b/%2e/%2E%2e/c", "https://h/c"},
        {"https://h/a/..", "https://h/"},
        {"https://h/a/.", "https://h/a/"},
        {"https://h/a b/\"{}`^|/\xc3\xa9", "https://h/a%20b/%22%7B%7D%60^|/%C3%A9"},
        {"https://h/%zz", "https://h/%zz"},
        {"https://h/?a b'c#d e`", "https://h/?a%20b%27c#d%20e%60"},
        // Refused: other schemes, hosts that cannot be, ports out of range, bad addresses.
        {"http://h/", "failure"},
        {"ftp://h/", "failure"},
        {"h/a", "failure"},
        {"https://", "failure"},
        {"https://u@/", "failure"},
        {"https://:443/", "failure"},
        {"https://h:65536/", "failure"},
        {"https://h:1x/", "failure"},
        {"https://a b/", "failure"},
        {"https://ex%00ample/", "failure"},
        {"https://ex%2Fample/", "failure"},
        {"https://1.2.3.256/", "failure"},
        {"https://09.1/", "failure"},
        {"https://[::1/", "failure"},
        {"https://[1:2:3:4:5:6:7:8:9]/", "failure"},
        {"https://b\xc3\xbc"
         "cher.example/",
         "failure"},
        {"https://b%C3%BCcher.example/", "failure"},
        {"https://xn--bcher-kva.example/", "failure"},
        {"https://h/\xff", "failure"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serialized(c.input), c.expected) << c.input;
}

TEST(Url, KeepsTheParts) {
    const auto url = parse_url("https://user:pw@Host:8443/a/b/?#");
    // Stops here on a refusal, because the lines below dereference the result.
    ASSERT_TRUE(url);
    EXPECT_EQ(url->username, "user");
    EXPECT_EQ(url->password, "pw");
    EXPECT_EQ(url->host, "host");
    EXPECT_EQ(url->port, 8443);
    // The slash at the end leaves an empty last segment; without it, /a/b/ and /a/b would be the
    // same path.
    EXPECT_EQ(url->path, (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(url->query, "");
    EXPECT_EQ(url->fragment, "");
}

} // namespace
} // namespace velmora::url
