/*
 * Builds release manifests as JSON text, runs them through parse_release and checks the release it
 * returns or the exact error sentence. Entry holds the members of one platform entry as raw JSON,
 * manifest wraps it, and outcome reduces the result to "ok" or the error text. Failures come in
 * two groups: text that cannot be read, with a line and column, and text that reads well but
 * breaks a rule, with a short reason. Reading covers the whole document, while the rules apply to
 * the entry of the chosen platform.
 */
#include "core/records/manifest.h"
#include "core/version.h"

#include <gtest/gtest.h>
#include <string>

namespace velmora {
namespace {

const std::string kBase(kReleaseBaseUrl);
const std::string kDigest(64, 'a');

// Adds quotes but escapes nothing, so callers write JSON escapes themselves: "\\t" in a test
// reaches the parser as a backslash and a t and becomes a tab there.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The members of the Windows entry as JSON text; empty ones are left out.
struct Entry {
    // Values are JSON source rather than plain text, so a test can also put null, -1 or an array
    // here. The three members with defaults are enough for a valid archive entry.
    std::string url = quoted(kBase + "/pc-module/Hub.zip");
    std::string filename;
    std::string size_bytes = "1024";
    std::string sha256 = quoted(kDigest);
    std::string install_mode;
    std::string launch;
    std::string launch_args;
    std::string extra;

    std::string json() const {
        std::string out = "{";
        const auto add = [&](const char* name, const std::string& value) {
            // An empty value drops the member. To send an empty JSON string, pass quoted(""),
            // which is two quote characters long and so not empty.
            if (value.empty())
                return;
            if (out.size() > 1)
                out += ", ";
            out += quoted(name) + ": " + value;
        };
        add("url", url);
        add("filename", filename);
        add("size_bytes", size_bytes);
        add("sha256", sha256);
        add("install_mode", install_mode);
        add("launch", launch);
        add("launch_args", launch_args);
        // The comma is added without a check, so extra needs at least one member before it.
        if (!extra.empty())
            out += ", " + extra;
        return out + "}";
    }
};

std::string manifest(const Entry& entry, const std::string& version = quoted("1.2.0")) {
    return "{\"version\": " + version + ", \"platforms\": {\"windows-x86_64\": " + entry.json() +
           "}}";
}

// "ok" or the failure's text, so that tables can hold both. The Windows rules unless a test
// names the platform: they are the ones every build shares apart from the key.
std::string outcome(const std::string& text, std::string_view folder = "pc-module") {
    const auto release = parse_release(text, folder, kWindowsX64);
    return release ? "ok" : release.error().text;
}

// The column just after the first `piece` of a one-line text: where reading stops on it.
std::string column_after(const std::string& text, std::string_view piece) {
    // find counts from 0 and columns count from 1, so the sum is the column of the piece's last
    // character: -1 at index 6 gives column 8. The piece must not occur earlier in the text, or
    // the wrong place is measured.
    return std::to_string(text.find(piece) + piece.size());
}

// Gives the sentence for a broken rule; the one for unreadable text says "could not be read"
// instead.
std::string rejected(const char* reason) {
    return std::string("release manifest was rejected: ") + reason;
}

TEST(Manifest, AcceptsAValidReleaseWithEveryField) {
    Entry entry;
    entry.url = quoted(kBase + "/pc-module/win/2.0/Hub.zip");
    // The no-break space is trimmed like an ordinary one, and the case of the extension is kept.
    entry.filename = quoted(" Hub-2.0.ZIP\\u00a0");
    // Trimmed and stored in lower case, so F comes back as f.
    entry.sha256 = quoted(" " + std::string(64, 'F') + " ");
    entry.install_mode = quoted("extract ");
    // Four backslashes here are two in the JSON and one in the value, which is stored as a slash:
    // bin/Game.EXE.
    entry.launch = quoted("bin\\\\Game.EXE");
    // Arguments are kept exactly, spaces and empty strings included.
    entry.launch_args = R"(["", "  spaced  ", "--x=1"])";
    entry.extra = R"("future": {"a": [1, 2]})";
    // The Linux entry has a size of 0 and an empty checksum, which would break the rules if it
    // were chosen. It only has to have the right shape, because Windows is asked for.
    const std::string text =
        R"({"version": "\u2003 1.4.0-beta+7 ", "released_at": " 2024-05-01 ", "code_signed": true,
            "extra": null, "platforms": {"linux-x86_64": {"url": "x", "size_bytes": 0,
            "sha256": ""}, "windows-x86_64": )" +
        entry.json() + "}}";
    const auto release = parse_release(text, "pc-module", kWindowsX64);
    ASSERT_TRUE(release) << release.error().text;
    EXPECT_EQ(release->version, "1.4.0-beta+7");
    EXPECT_EQ(release->released_at, "2024-05-01");
    EXPECT_TRUE(release->code_signed);
    EXPECT_EQ(release->download_url, kBase + "/pc-module/win/2.0/Hub.zip");
    EXPECT_EQ(release->file_name, "Hub-2.0.ZIP");
    EXPECT_EQ(release->size_bytes, 1024u);
    EXPECT_EQ(release->sha256, std::string(64, 'f'));
    EXPECT_EQ(release->kind, PackageKind::archive);
    EXPECT_EQ(release->launch, "bin/Game.EXE");
    EXPECT_EQ(release->launch_args, (std::vector<std::string>{"", "  spaced  ", "--x=1"}));
}

TEST(Manifest, ReadsTheArrayFormAndDefaults) {
    // Members may come as an array in a fixed order: version, released_at, code_signed, platforms,
    // and inside an entry url, filename, size_bytes, sha256. The three optional members at the end
    // of the entry may be left out.
    const std::string array_form = R"(["V2", null, null, {"windows-x86_64": [")" + kBase +
                                   R"(/pc-module/Setup.msi", null, 5, ")" + kDigest + R"("]}])";
    const auto release = parse_release(array_form, "pc-module", kWindowsX64);
    ASSERT_TRUE(release) << release.error().text;
    EXPECT_EQ(release->version, "V2");
    EXPECT_FALSE(release->released_at);
    EXPECT_FALSE(release->code_signed);
    EXPECT_EQ(release->file_name, "Setup.msi");
    EXPECT_EQ(release->kind, PackageKind::installer);

    for (const char* code_signed : {"", ", \"code_signed\": null", ", \"code_signed\": false"}) {
        const std::string text = R"({"version": "1")" + std::string(code_signed) +
                                 R"(, "platforms": {"windows-x86_64": )" + Entry{}.json() + "}}";
        const auto unsigned_release = parse_release(text, "pc-module", kWindowsX64);
        ASSERT_TRUE(unsigned_release) << text;
        EXPECT_FALSE(unsigned_release->code_signed) << text;
    }
    // Two entries under the Windows key: the later one counts.
    const std::string twice = R"({"version": "1", "platforms": {"windows-x86_64": )" +
                              Entry{}.json() + R"(, "windows-x86_64": {"url": ")" + kBase +
                              R"(/pc-module/Other.exe", "size_bytes": 9, "sha256": ")" + kDigest +
                              R"("}}})";
    // A repeated key in the platforms map is replaced, while a repeated member such as version is
    // an error, as the table in the next test shows.
    ASSERT_TRUE(parse_release(twice, "pc-module", kWindowsX64));
    EXPECT_EQ(parse_release(twice, "pc-module", kWindowsX64)->file_name, "Other.exe");
}

TEST(Manifest, DescribesUnreadableText) {
    const std::string unread = "release manifest could not be read: ";
    Entry missing_size;
    missing_size.size_bytes.clear();
    Entry negative;
    negative.size_bytes = "-1";
    Entry fraction;
    fraction.size_bytes = "1.0";
    Entry exponent;
    // A number written with a point or an exponent counts as floating point, even when its value
    // is whole.
    exponent.size_bytes = "1e3";
    Entry null_launch_args;
    null_launch_args.launch_args = "null";
    // Objects inside an ignored key, 128 levels with the manifest itself; the last "{" is the
    // 23rd byte of the text plus six for each of the 126 levels before it.
    std::string nested = "1";
    // 127 wrapped objects plus the manifest make 128 levels, one too many. The error stands at
    // byte 23 + 126 * 6 = 779.
    for (int level = 0; level < 127; ++level)
        nested = std::string("{\"x\": ").append(nested).append("}");
    // Entries of other platforms are read as well: the linux case fails for its missing sha256
    // although Windows is asked for. Columns count bytes from 1, and a text that ends early is
    // reported at its last byte, so the empty text gives column 0 and the 15-byte one column 15.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {manifest(missing_size), "missing field `size_bytes` at line 1 column " +
                                     std::to_string(manifest(missing_size).find('}'))},
        {manifest(negative), "invalid value: integer `-1`, expected u64 at line 1 column " +
                                 column_after(manifest(negative), "-1")},
        {manifest(fraction), "invalid type: floating point `1.0`, expected u64 at line 1 column " +
                                 column_after(manifest(fraction), "1.0")},
        {manifest(exponent),
         "invalid type: floating point `1000.0`, expected u64 at line 1 column " +
             column_after(manifest(exponent), "1e3")},
        {R"({"version": "1", "platforms": {"linux": {"url": "x", "size_bytes": 1}}})",
         "missing field `sha256` at line 1 column 68"},
        {R"({"version": "1", "version": "2"})", "duplicate field `version` at line 1 column 26"},
        {R"({"version": 1})", "invalid type: integer `1`, expected a string at line 1 column 13"},
        {R"({"version": "1", "platforms": null})",
         "invalid type: null, expected a map at line 1 column 34"},
        {R"({"version": "1", "code_signed": "yes"})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 37"},
        {R"([])",
         "invalid length 0, expected struct RawManifest with 4 elements at line 1 column 1"},
        {R"(["1", null, null, {}, 5])", "trailing characters at line 1 column 23"},
        {R"({"version": "1", "platforms": {"w": ["u", 1]}})",
         "invalid type: integer `1`, expected a string at line 1 column 43"},
        {R"({"version": "1", "platforms": {"w": ["u", null, 1]}})",
         "invalid length 3, expected struct RawAsset with 7 elements at line 1 column 49"},
        {"{\"version\": \"1\"}\n{}", "trailing characters at line 2 column 1"},
        {"[1]", "invalid type: integer `1`, expected a string at line 1 column 2"},
        {"{\"version\": \"1\", \"x\": " + nested + "}",
         "recursion limit exceeded at line 1 column " + std::to_string(23 + 126 * 6)},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"version\": \"1\"", "EOF while parsing an object at line 1 column 15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.text), unread + c.error) << c.text;
    // null stands for no arguments, unlike null for platforms, which is an error.
    EXPECT_EQ(outcome(manifest(null_launch_args)), "ok");
    // 126 levels inside the manifest object make 127: still readable.
    const std::string deepest = std::string(126, '[') + std::string(126, ']');
    // The rule failure proves that reading got through: the text has no platforms.
    EXPECT_EQ(outcome("{\"version\": \"1\", \"x\": " + deepest + "}"),
              rejected("no Windows x64 build"));
}

TEST(Manifest, RejectsVersionsAndPlatforms) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {manifest(Entry{}, quoted(" 1.2.3 ")), "ok"},
        {manifest(Entry{}, quoted("V2")), "ok"},
        {manifest(Entry{}, quoted(std::string(64, '9'))), "ok"},
        {manifest(Entry{}, quoted(std::string(65, '9'))), rejected("version")},
        {manifest(Entry{}, quoted("_1")), rejected("version")},
        {manifest(Entry{}, quoted("1 2")), rejected("version")},
        {manifest(Entry{}, quoted("")), rejected("version")},
        {manifest(Entry{}, quoted("  ")), rejected("version")},
        {manifest(Entry{}, quoted("1.0/2")), rejected("version")},
        {manifest(Entry{}, quoted("\\u00e91")), rejected("version")},
        {R"({"version": "1"})", rejected("no Windows x64 build")},
        {R"({"version": "1", "platforms": {}})", rejected("no Windows x64 build")},
        {R"({"version": "1", "platforms": {"Windows-x86_64": )" + Entry{}.json() + "}}",
         rejected("no Windows x64 build")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

TEST(Manifest, EachPlatformReadsOnlyItsOwnEntry) {
    const std::string windows = "\"windows-x86_64\": " + Entry{}.json();
    Entry linux_entry;
    linux_entry.url = quoted(kBase + "/pc-module/Hub-linux.zip");
    const std::string linux = "\"linux-x86_64\": " + linux_entry.json();
    const auto with = [](const std::string& entries) {
        return R"({"version": "1", "platforms": {)" + entries + "}}";
    };
    const struct {
        std::string text;
        std::string windows_build; // the file name taken, or the failure
        std::string linux_build;
    } cases[] = {
        {with(windows + ", " + linux), "Hub.zip", "Hub-linux.zip"},
        {with(windows), "Hub.zip", rejected("no Linux x64 build")},
        {with(linux), rejected("no Windows x64 build"), "Hub-linux.zip"},
        {with("\"Linux-x86_64\": " + linux_entry.json()), rejected("no Windows x64 build"),
         rejected("no Linux x64 build")},
        {R"({"version": "1"})", rejected("no Windows x64 build"), rejected("no Linux x64 build")},
    };
    const auto taken = [](const std::string& text, const TargetPlatform& platform) {
        const auto release = parse_release(text, "pc-module", platform);
        return release ? release->file_name : release.error().text;
    };
    for (const auto& c : cases) {
        EXPECT_EQ(taken(c.text, kWindowsX64), c.windows_build) << c.text;
        EXPECT_EQ(taken(c.text, kLinuxX64), c.linux_build) << c.text;
    }
    // Without a platform named, the build's own is read.
    EXPECT_EQ(kTargetPlatform.key, kTargetPlatformKey);
    // Both entries are present, so the file name shows which platform the default argument stands
    // for in this build.
    EXPECT_EQ(parse_release(with(windows + ", " + linux), "pc-module")->file_name,
              kTargetPlatform.key == kLinuxX64.key ? "Hub-linux.zip" : "Hub.zip");
}

TEST(Manifest, ASetupProgramIsNoBuildWhereSetupsCannotRun) {
    const struct {
        const char* url_file;
        const char* filename; // empty: none given
    } packages[] = {
        {"HubSetup.exe", ""},
        {"HubSetup.msi", ""},
        {"HubSetup.MSI", ""},
        {"HubSetup.exe", "Other.EXE"},
    };
    for (const auto& package : packages) {
        Entry entry;
        entry.url = quoted(kBase + "/pc-module/" + package.url_file);
        if (*package.filename)
            entry.filename = quoted(package.filename);
        // The same entry under both keys: only the platform decides.
        const std::string text = R"({"version": "1", "platforms": {"windows-x86_64": )" +
                                 entry.json() + R"(, "linux-x86_64": )" + entry.json() + "}}";
        const auto windows = parse_release(text, "pc-module", kWindowsX64);
        ASSERT_TRUE(windows) << windows.error().text;
        EXPECT_EQ(windows->kind, PackageKind::installer);
        // The entry is there, yet the answer is the same as for a missing one, because a setup
        // program counts as no build on Linux. The suffix decides, in either case of letters.
        const auto linux_build = parse_release(text, "pc-module", kLinuxX64);
        ASSERT_FALSE(linux_build) << package.url_file;
        EXPECT_EQ(linux_build.error().text, rejected("no Linux x64 build"));
    }
    // An archive is a build on both.
    const std::string archive =
        R"({"version": "1", "platforms": {"linux-x86_64": )" + Entry{}.json() + "}}";
    EXPECT_TRUE(parse_release(archive, "pc-module", kLinuxX64));
}

TEST(Manifest, LinuxProgramsNeedNoExeSuffix) {
    // Linux drops the need for the .exe suffix and nothing else in this table: climbing, absolute
    // paths, empty parts and parentheses are refused on both platforms.
    const struct {
        const char* launch;
        const char* windows; // "ok" or the rejection reason
        const char* linux_build;
    } cases[] = {
        {"TavelleEngine.exe", "ok", "ok"},
        {"bin/tavelle-engine", "launch path", "ok"},
        {"tavelle-engine", "launch path", "ok"},
        {"../tavelle-engine", "launch path", "launch path"},
        {"/usr/bin/tavelle-engine", "launch path", "launch path"},
        {"bin//tavelle-engine", "launch path", "launch path"},
        {"run(1)", "launch path", "launch path"},
    };
    for (const auto& c : cases) {
        Entry entry;
        entry.launch = quoted(c.launch);
        const std::string text = R"({"version": "1", "platforms": {"windows-x86_64": )" +
                                 entry.json() + R"(, "linux-x86_64": )" + entry.json() + "}}";
        const auto outcome_on = [&](const TargetPlatform& platform) {
            const auto release = parse_release(text, "pc-module", platform);
            return release ? std::string("ok") : release.error().text;
        };
        const auto expected = [](const char* reason) {
            // The view compares the characters; == on two const char pointers would compare
            // addresses.
            return std::string_view(reason) == "ok" ? std::string("ok") : rejected(reason);
        };
        EXPECT_EQ(outcome_on(kWindowsX64), expected(c.windows)) << c.launch;
        EXPECT_EQ(outcome_on(kLinuxX64), expected(c.linux_build)) << c.launch;
    }
}

TEST(Manifest, ReleaseTimeIsKeptOnlyWhenItFits) {
    // Blank text and more than 40 characters drop the release time, yet the release itself is
    // still accepted, as the time is optional.
    for (const auto& [released_at, kept] :
         {std::pair{std::string("  "), false}, std::pair{std::string(40, 'x'), true},
          std::pair{std::string(41, 'x'), false}}) {
        const std::string text = R"({"version": "1", "released_at": ")" + released_at +
                                 R"(", "platforms": {"windows-x86_64": )" + Entry{}.json() + "}}";
        const auto release = parse_release(text, "pc-module", kWindowsX64);
        ASSERT_TRUE(release) << text;
        EXPECT_EQ(release->released_at.has_value(), kept) << released_at;
    }
}

TEST(Manifest, KeepsDownloadsInsideTheBucketFolder) {
    std::string upper_base = kBase;
    for (char& c : upper_base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Drops the 8 characters of the scheme, so that cases can put another scheme or a user name
    // before the host.
    const std::string host = kBase.substr(std::string("https://").size());
    // The address is brought into standard form before it is compared and stored: the host is
    // lower-cased, the default port 443 goes, and x/../Hub.zip becomes Hub.zip. So
    // /pc-module/../other/ counts as /other/ and is outside. The path keeps its case, and a bare ?
    // or # is refused even with nothing after it.
    const struct {
        std::string url;
        std::string expected; // the stored address, or the failure
    } cases[] = {
        {kBase + "/pc-module/Hub.zip", kBase + "/pc-module/Hub.zip"},
        {" " + kBase + "/pc-module/win/2.0/Hub.zip\\t", kBase + "/pc-module/win/2.0/Hub.zip"},
        {upper_base + "/pc-module/Hub.zip", kBase + "/pc-module/Hub.zip"},
        {kBase + ":443/pc-module/Hub.zip", kBase + "/pc-module/Hub.zip"},
        {kBase + "/pc-module/x/../Hub.zip", kBase + "/pc-module/Hub.zip"},
        {"http://" + host + "/pc-module/Hub.zip", "outside"},
        {kBase + ":8443/pc-module/Hub.zip", "outside"},
        {kBase + "/pc-module/Hub.zip?x=1", "outside"},
        {kBase + "/pc-module/Hub.zip?", "outside"},
        {kBase + "/pc-module/Hub.zip#a", "outside"},
        {kBase + "/pc-module/Hub.zip#", "outside"},
        {kBase + "/Pc-Module/Hub.zip", "outside"},
        {kBase + "/pc-module/", "outside"},
        {kBase + "/pc-module", "outside"},
        {kBase + "/pc-module//Hub.zip", "outside"},
        {kBase + "/pc-module/Hub%20Setup.exe", "outside"},
        {kBase + "/other/Hub.zip", "outside"},
        {kBase + "/pc-module/../other/Hub.zip", "outside"},
        {"https://user@" + host + "/pc-module/Hub.zip", "outside"},
        {"https://user:pw@" + host + "/pc-module/Hub.zip", "outside"},
        {"https://:pw@" + host + "/pc-module/Hub.zip", "outside"},
        {"https://evil.example/pc-module/Hub.zip", "outside"},
        {"https://" + host + ".evil.example/pc-module/Hub.zip", "outside"},
        {"/pc-module/Hub.zip", "outside"},
        {"not a url", "outside"},
    };
    for (const auto& c : cases) {
        Entry entry;
        entry.url = quoted(c.url);
        const auto release = parse_release(manifest(entry), "pc-module", kWindowsX64);
        // Only the expected refusal is shortened to outside; a different failure keeps its full
        // text, so a case cannot pass for the wrong reason.
        const std::string got =
            release ? release->download_url
            : release.error().text == rejected("download address is outside the release bucket")
                ? "outside"
                : release.error().text;
        EXPECT_EQ(got, c.expected) << c.url;
    }
}

TEST(Manifest, ChecksNameTypeModeChecksumAndSize) {
    // Starts from a fresh valid entry each time, so the one change under test decides the outcome.
    const auto with = [](auto change) {
        Entry entry;
        change(entry);
        return outcome(manifest(entry));
    };
    const auto url = [](const char* file) { return quoted(kBase + "/pc-module/" + file); };
    EXPECT_EQ(with([&](Entry& e) {
                  e.url = url("setup.exe");
                  e.filename = quoted("Setup.EXE");
              }),
              "ok");
    // The name from filename wins over the address and keeps its own letter case; .EXE and .exe
    // count as the same package type.
    EXPECT_EQ(parse_release(manifest([&] {
                                Entry e;
                                e.url = url("setup.exe");
                                e.filename = quoted("Setup.EXE");
                                return e;
                            }()),
                            "pc-module", kWindowsX64)
                  ->file_name,
              "Setup.EXE");
    EXPECT_EQ(with([&](Entry& e) { e.filename = quoted("bad name.zip"); }), rejected("file name"));
    // An empty string is a wrong name, while null below counts as not given.
    EXPECT_EQ(with([&](Entry& e) { e.filename = quoted(""); }), rejected("file name"));
    EXPECT_EQ(with([&](Entry& e) { e.filename = "null"; }), "ok");
    // The suffixes must name the same package type: .zip against .exe is refused, while two
    // different .exe names pass.
    EXPECT_EQ(with([&](Entry& e) {
                  e.url = url("tool.exe");
                  e.filename = quoted("tool.zip");
              }),
              rejected("file name does not match the download address"));
    EXPECT_EQ(with([&](Entry& e) {
                  e.url = url("tool.exe");
                  e.filename = quoted("other.exe");
              }),
              "ok");
    EXPECT_EQ(with([&](Entry& e) { e.url = url("Hub"); }), rejected("package type"));
    EXPECT_EQ(with([&](Entry& e) { e.url = url("Hub.tar"); }), rejected("package type"));
    // The mode is case-sensitive and must fit the type: extract belongs to archives such as the
    // default Hub.zip, installer to setup programs. Spaces around it are trimmed.
    EXPECT_EQ(with([&](Entry& e) { e.install_mode = quoted("Extract"); }),
              rejected("install mode"));
    EXPECT_EQ(with([&](Entry& e) { e.install_mode = quoted("installer"); }),
              rejected("install mode"));
    EXPECT_EQ(with([&](Entry& e) {
                  e.url = url("Setup.msi");
                  e.install_mode = quoted("extract");
              }),
              rejected("install mode"));
    EXPECT_EQ(with([&](Entry& e) {
                  e.url = url("Setup.msi");
                  e.install_mode = quoted(" installer ");
              }),
              "ok");
    EXPECT_EQ(with([&](Entry& e) { e.install_mode = "null"; }), "ok");
    // Neither 63 nor 65 digits will do, and g is outside the hexadecimal range.
    EXPECT_EQ(with([&](Entry& e) { e.sha256 = quoted(std::string(63, 'a')); }),
              rejected("checksum"));
    EXPECT_EQ(with([&](Entry& e) { e.sha256 = quoted(std::string(65, 'a')); }),
              rejected("checksum"));
    EXPECT_EQ(with([&](Entry& e) { e.sha256 = quoted(std::string(63, 'a') + "g"); }),
              rejected("checksum"));
    // 0 is refused, and the upper end, 17179869184 bytes or 16 GiB, is still allowed.
    EXPECT_EQ(with([&](Entry& e) { e.size_bytes = "0"; }), rejected("package size"));
    EXPECT_EQ(with([&](Entry& e) { e.size_bytes = "17179869185"; }), rejected("package size"));
    EXPECT_EQ(with([&](Entry& e) { e.size_bytes = "17179869184"; }), "ok");
}

TEST(Manifest, ChecksLaunchPathAndArgumentsOfArchivesOnly) {
    // Both parameters are JSON source; an empty one leaves the member out, which is why quoted("")
    // below tests an empty launch path and not a missing one.
    const auto archive = [](const std::string& launch, const std::string& args) {
        Entry entry;
        entry.launch = launch;
        entry.launch_args = args;
        return outcome(manifest(entry));
    };
    EXPECT_EQ(archive(quoted("My Game/game.exe"), ""), "ok");
    EXPECT_EQ(archive(quoted("a/b/c.Exe"), ""), "ok");
    for (const std::string launch :
         {"/Game.exe", "C:/Game.exe", "../Game.exe", "bin//Game.exe", "bin/./Game.exe", "run.bat",
          "Game(1).exe", "", "bin\\\\..\\\\Game.exe", "Game.exe/"})
        EXPECT_EQ(archive(quoted(launch), ""), rejected("launch path")) << launch;
    // 256 letters and .exe make 260 characters, the longest path allowed; one more is refused.
    EXPECT_EQ(archive(quoted(std::string(256, 'a') + ".exe"), ""), "ok");
    EXPECT_EQ(archive(quoted(std::string(257, 'a') + ".exe"), ""), rejected("launch path"));

    // Left without its closing bracket, so that one case can end the list at 16 and the next can
    // add a 17th argument. Each holds 256 characters, the longest allowed.
    std::string sixteen = "[";
    for (int i = 0; i < 16; ++i)
        sixteen += std::string(i ? ", " : "") + quoted(std::string(256, 'x'));
    EXPECT_EQ(archive("", sixteen + "]"), "ok");
    EXPECT_EQ(archive("", sixteen + ", \"\"]"), rejected("launch arguments"));
    EXPECT_EQ(archive("", "[" + quoted(std::string(257, 'x')) + "]"), rejected("launch arguments"));
    for (const char* control : {"a\\tb", "a\\nb", "\\u007f", "\\u0085", "\\u009f"})
        EXPECT_EQ(archive("", "[" + quoted(control) + "]"), rejected("launch arguments"))
            << control;
    EXPECT_EQ(archive("", "[" + quoted("\\u00a0") + "]"), "ok");

    // A setup program ignores both, however wrong.
    Entry installer;
    installer.url = quoted(kBase + "/pc-module/Setup.exe");
    installer.launch = quoted("../../evil.bat");
    std::string forty = "[";
    // 40 tabs break both the count and the control character rule, and the launch path climbs out,
    // yet neither matters for a setup program.
    for (int i = 0; i < 40; ++i)
        forty += std::string(i ? ", " : "") + quoted("\\t");
    installer.launch_args = forty + "]";
    const auto release = parse_release(manifest(installer), "pc-module", kWindowsX64);
    ASSERT_TRUE(release) << release.error().text;
    EXPECT_EQ(release->kind, PackageKind::installer);
    EXPECT_FALSE(release->launch);
    EXPECT_TRUE(release->launch_args.empty());
}

// Names of 1 to 128 characters pass. A dot or a dash is fine inside but not at the start, and a
// percent sign, separators, spaces and bytes beyond ASCII are refused.
TEST(Manifest, SafeNames) {
    EXPECT_TRUE(is_safe_name("a"));
    EXPECT_TRUE(is_safe_name("9+a-b.c_d"));
    EXPECT_TRUE(is_safe_name(std::string(128, 'a')));
    for (const std::string& name :
         {std::string(), std::string(129, 'a'), std::string(".a"), std::string("-a"),
          std::string("a b"), std::string("a%20"), std::string("a/b"), std::string("a\\b"),
          std::string("\xc3\xa9")})
        EXPECT_FALSE(is_safe_name(name)) << name;
}

} // namespace
} // namespace velmora
