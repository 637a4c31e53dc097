// Compares our URL serialization with Node's URL class over generated and hand-picked inputs.
// Node is on every machine that builds the page; where it is missing the test says so and skips.

#include "core/json/writer.h"
#include "core/system/file_ops.h"
#include "core/url/url.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::url {
namespace {

// Builds 4020 inputs: the 20 hand-picked ones first, then 4000 put together from one choice per
// URL part. Each list covers one part, so a new case for a part is one more entry in its list. The
// plain, valid form must stay first, because pick() favours from[0].
std::vector<std::string> generated_inputs() {
    const std::vector<std::string> schemes{
        "https:", "HTTPS:", "hTtPs:", "http:", "https", "wss:", ""};
    // Backslashes and wrong slash counts are here because URL parsers for the web accept them
    // after https: and treat a backslash as a slash.
    const std::vector<std::string> slashes{"//", "/", "", "\\\\", "/\\", "///"};
    const std::vector<std::string> userinfo{"",     "u@",     "u:p@", ":p@",         "@",
                                            "a@b@", "u:p:q@", "%40@", "\xc3\xbc:x@", "a b@"};
    const std::vector<std::string> hosts{"releases.velmora.example",
                                         "RELEASES.Velmora.EXAMPLE",
                                         "127.0.0.1",
                                         "0x7f.1",
                                         "1.2.3",
                                         "0300.0250.0.1",
                                         "4294967295",
                                         "4294967296",
                                         "[::1]",
                                         "[1:2:3:4:5:6:7:8]",
                                         "[::ffff:1.2.3.4]",
                                         "[0:0:1:0:0:0:0:1]",
                                         "[1::]",
                                         "[::1.2.3.4.5]",
                                         "[1:2::3:4::5]",
                                         "[::ABCD:0:0:0]",
                                         "[1:2:3:4:5:6:1.2.3.4]",
                                         "[:1]",
                                         "%41bc.de",
                                         "a%2Eb",
                                         "ex%00ample",
                                         "a..b",
                                         "a.b.",
                                         ".",
                                         "..",
                                         "x_y-z",
                                         "a b",
                                         "exa<mple",
                                         "ex%2fa",
                                         "",
                                         "1.2.3.256",
                                         "0x100000000",
                                         "09.1",
                                         "a.0x",
                                         "1..2",
                                         "0x",
                                         "0xg",
                                         "1.2.3.4.5",
                                         "%zz",
                                         "a*b",
                                         "a~b",
                                         "a!b",
                                         "a$b'c",
                                         "a^b",
                                         "a|b",
                                         "a%7Cb",
                                         "a%"};
    // 65535 is the highest port and 65536 the first out of range, while the long run of digits
    // would overflow a 32-bit number. :443 and :0443 both name the https default, which a
    // serialized URL leaves out.
    const std::vector<std::string> ports{"",       ":",  ":443", ":0443", ":8443",        ":65535",
                                         ":65536", ":x", ":80",  ":0",    ":99999999999", ":44 3"};
    // Dot segments appear both plain and percent-encoded, since %2e counts as a dot when a path is
    // shortened. The last entry holds a tab and a line feed, which URL parsing drops from anywhere
    // in the input.
    const std::vector<std::string> paths{"",
                                         "/",
                                         "/a/b",
                                         "/pc-module/Hub.zip",
                                         "/./a/../b",
                                         "/a/%2e/%2E%2e/c",
                                         "\\a\\b",
                                         "/a b/c\"d",
                                         "/\xc3\xbc/\xe2\x82\xac",
                                         "/..",
                                         "/a/.",
                                         "/a/..",
                                         "/%zz",
                                         "/{x}`^|",
                                         "//",
                                         "/a/%2e%2E",
                                         "/a/.%2E/b",
                                         "/<>'\x7f",
                                         "/a\tb\nc"};
    const std::vector<std::string> queries{"", "?", "?x=1", "?a b'c\"", "?\xc3\xbc", "?<`>{}"};
    const std::vector<std::string> fragments{"", "#", "#a", "#a b`c", "#\xc3\xbc", "#<'>#"};
    // Used at both ends of an input, where spaces and control characters are stripped before
    // parsing.
    const std::vector<std::string> edges{"", " ", "\t", "\x01", "\x1f ", "\n"};
    const std::vector<std::string> hand_picked{"https://releases.velmora.example/pc-module/Hub.zip",
                                               "https://h:443",
                                               "https://h.:443/",
                                               "https://[::]/",
                                               "https://[::1:2:3:4:5:6:7]/",
                                               "https://[1:2:3:4:5:6:7::]/",
                                               "https://0/",
                                               "https://0.0.0.0.",
                                               "https://00x1/",
                                               "https://0x0x1/",
                                               "https://1.0x.3/",
                                               "https://a.b.c.d.1/",
                                               "https://a.1.b/",
                                               "https://@@h/",
                                               "https://:@h/",
                                               "https://u:@h/",
                                               "https://h/%2e./%2E%2E/x",
                                               "https://h/a/..%2f",
                                               "https://h?#?#",
                                               "https://h\\a?\\#\\"};

    // The fixed seed repeats the same engine output on each run, so a failing input comes back.
    // The standard does not fix how the distributions use that output, so another standard library
    // may generate other inputs.
    std::mt19937 random(20261216);
    // Half the time the plain first choice, so that most inputs fail in one place at most.
    const auto pick = [&](const std::vector<std::string>& from) {
        if (std::uniform_int_distribution<int>(0, 1)(random) == 0)
            return from[0];
        // This draw can land on the first entry too. For the seven schemes, "https:" therefore
        // comes up with a chance of 1/2 + 1/14, or 4 in 7.
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    std::vector<std::string> inputs = hand_picked;
    for (int i = 0; i < 4000; ++i) {
        // C++ leaves open in which order the operands of + are evaluated, so which draw goes to
        // which part may differ between compilers. Each part still comes from its own list.
        std::string input = pick(edges) + pick(schemes) + pick(slashes) + pick(userinfo) +
                            pick(hosts) + pick(ports) + pick(paths) + pick(queries) +
                            pick(fragments) + pick(edges);
        // Now and then a stray character anywhere, to leave the well-trodden paths.
        if (i % 4 == 0) {
            static const std::string stray = "/\\?#@:[]%.\t \x01\x7f";
            // The upper bound is size() itself, not size() - 1, so the stray character can also
            // land after the last one, and an empty input is no special case.
            auto at = std::uniform_int_distribution<std::size_t>(0, input.size())(random);
            // Never inside the bytes of one character: the inputs stay UTF-8.
            while (at < input.size() && (static_cast<unsigned char>(input[at]) & 0xC0) == 0x80)
                ++at;
            // For ü, the bytes C3 BC, a position on BC has been moved one further by now, because
            // BC & C0 is 80, the mark of a continuation byte.
            input.insert(
                at, 1,
                stray[std::uniform_int_distribution<std::size_t>(0, stray.size() - 1)(random)]);
        }
        inputs.push_back(std::move(input));
    }
    return inputs;
}

// Where we refuse on purpose: other schemes, and hosts that need IDNA (Node gives "xn--").
bool refused_on_purpose(const std::string& node) {
    // Takes Node's serialized result, not the input, so the scheme is already in lower case:
    // "HTTPS:" in an input arrives here as "https:". The text "FAIL" would also count as another
    // scheme, so the caller has to rule it out first.
    return node.rfind("https:", 0) != 0 || node.find("xn--") != std::string::npos;
}

// Hands all inputs to one Node process through a JSON file and reads back one result line per
// input. The two sides are matched by position alone, so the script has to keep the order and
// write a line for failures too.
TEST(UrlDifferential, SerializesLikeNode) {
    // A zero status means that the shell found node and that it ran; its output is thrown away.
    if (std::system("node --version >/dev/null 2>&1") != 0) {
        std::cerr << "*** node is not installed: the URL differential test is SKIPPED ***\n";
        GTEST_SKIP() << "node is not installed";
    }
    std::vector<std::string> inputs = generated_inputs();
    testing::TempFolder temp;
    // Each element is followed by a comma, and the last comma is then overwritten with the closing
    // bracket. This needs at least one input, which the hand-picked list provides; with none, the
    // opening bracket itself would be replaced.
    std::string json = "[";
    for (const auto& input : inputs) {
        json::append_quoted(json, input);
        json += ",";
    }
    json.back() = ']';
    ASSERT_TRUE(write_whole_file(temp / "inputs.json", json));
    // The script path is a string literal from the build, joined to its neighbours by the
    // preprocessor's literal concatenation. The quotes keep paths with spaces together as one
    // argument.
    const std::string command = "node \"" VELMORA_URL_NODE_SCRIPT "\" \"" +
                                (temp / "inputs.json").string() + "\" \"" +
                                (temp / "outputs.txt").string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto outputs = read_whole_file(temp / "outputs.txt");
    ASSERT_TRUE(outputs);

    std::istringstream lines(*outputs);
    std::size_t compared = 0;
    std::size_t refused = 0;
    std::size_t both_failed = 0;
    for (const auto& input : inputs) {
        std::string node;
        // Running out of lines ends the test at once, since every later input would have no
        // partner.
        ASSERT_TRUE(std::getline(lines, node));
        const auto ours = parse_url(input);
        // Excuses only the case where we refuse and Node accepts. If we refuse an https: URL
        // without "xn--" in it, the input goes on to the comparison below and fails as "FAIL"
        // against Node's text.
        if (!ours && node != "FAIL" && refused_on_purpose(node)) {
            ++refused;
            continue;
        }
        // Agreement on failure is still a comparison, so these inputs are counted in both numbers.
        if (!ours && node == "FAIL")
            ++both_failed;
        EXPECT_EQ(ours ? ours->serialize() : "FAIL", node) << "input: " << input;
        ++compared;
    }
    std::cout << compared << " inputs compared (" << both_failed << " refused by both), " << refused
              << " refused by us on purpose\n";
    // Guards against a run that passes because nearly everything was refused. With 4020 inputs, at
    // least 1006 must have been accepted by one side or the other. The subtraction cannot wrap,
    // because each input in both_failed is also in compared.
    EXPECT_GT(compared - both_failed, inputs.size() / 4);
}

} // namespace
} // namespace velmora::url
