// velmora-release without a network: make and check over sample releases, the launcher's reasons
// for what it refuses, keys and signatures, and the command line's mistakes.

#include "core/hashing/sha256.h"
#include "core/records/manifest.h"
#include "core/signing/key_text.h"
#include "core/signing/release_signature.h"
#include "core/signing/signature_file.h"
#include "core/system/target_platform.h"
#include "core/text/utf.h"
#include "core/version.h"
#include "src/net/release_client.h"
#include "tests/release_tool/tool_runner.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"
#include "tools/release/manifest_writer.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using release_tool::ExitStatus;
using testing::read_file;
using testing::run_tool;
using testing::TempFolder;
using testing::write_file;

const std::string kBucket(kReleaseBaseUrl);

// Each test gets a folder of its own, and both helpers put a file there and return its path as
// UTF-8 text, the form the command line takes. The tool then runs on real files.
class ReleaseToolTest : public ::testing::Test {
protected:
    TempFolder folder;

    // Writes a package of `bytes` and returns its path as the tool takes it.
    std::string package(const std::string& name, const std::string& bytes) {
        write_file(folder / name, bytes);
        return path_to_utf8(folder / name);
    }

    // Every call writes the same latest.json, so an earlier path now leads to the newer text. The
    // tests use this to swap the manifest between runs, and must run the tool before the next
    // call.
    std::string manifest_file(const std::string& text) {
        write_file(folder / "latest.json", text);
        return path_to_utf8(folder / "latest.json");
    }
};

// Pseudo-random bytes that do not repeat within a hash block.
std::string package_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // A fixed start value makes the bytes the same on each run, so a failing checksum can be
    // reproduced.
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        // Unsigned arithmetic wraps at 2^32, which the generator relies on. The top byte is taken
        // because the low bits of such a sequence repeat soonest: the lowest one merely
        // alternates.
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Sets the fields the samples share and leaves the rest at their defaults. Size and checksum come
// later, from the bytes themselves.
Release release(std::string version, std::string url, std::string file_name, PackageKind kind) {
    Release made;
    made.version = std::move(version);
    made.download_url = std::move(url);
    made.file_name = std::move(file_name);
    made.kind = kind;
    return made;
}

// make writes a manifest, parse_release reads it back as the launcher would, and check reads it
// once more from a file. Comparing whole Release values means that a field lost or altered on the
// way fails the test.
TEST_F(ReleaseToolTest, MakeThenCheckRoundTripsSampleReleases) {
    // `options` leaves out the command, the package and the platform, which the loop adds.
    // `platform` is a reference, so it has to name an object that outlives the table, as the
    // platform constants do.
    struct Sample {
        std::string file;
        std::size_t size;
        std::vector<std::string> options;
        Release expected; // size and checksum filled in from the file
        // Setup programs are Windows releases: a Linux entry may not hold one.
        const TargetPlatform& platform = kTargetPlatform;
    };
    const std::string archive_url = kBucket + "/tavelle-engine/win/TavelleEngine-1.4.0.zip";
    // The sample's file on disk has another name; what has to agree is the extension, and the
    // expected file name comes from this address.
    const std::string setup_url = kBucket + "/pc-module/Setup.exe";
    Sample samples[] = {
        // More than three blocks of the streamed hash, with launch arguments that look like
        // options (and one like --help), an empty one and one with blanks.
        {"TavelleEngine-1.4.0.zip",
         3 * 1024 * 1024 + 17,
         {"--folder", "tavelle-engine", "--version", "1.4.0", "--url", archive_url, "--launch",
          "Tavelle Engine 1.4.0\\TavelleEngine.exe", "--arg", "--product", "--arg",
          "Tavelle Engine", "--arg", "", "--arg=--help", "--released-at", "2026-12-01"},
         [&] {
             Release engine =
                 release("1.4.0", archive_url, "TavelleEngine-1.4.0.zip", PackageKind::archive);
             engine.released_at = "2026-12-01";
             // Given with a backslash on the command line, and expected with a forward slash once
             // parsed.
             engine.launch = "Tavelle Engine 1.4.0/TavelleEngine.exe";
             // `--arg --product` takes the next word as its value even though it looks like an
             // option, and `--arg=--help` must not bring up the help. The empty argument keeps its
             // place.
             engine.launch_args = {"--product", "Tavelle Engine", "", "--help"};
             return engine;
         }()},
        {"OrvantaGamingHubSetup-2.1.0.exe",
         1,
         {"--folder", "pc-module", "--version", "2.1.0", "--url", setup_url, "--code-signed"},
         [&] {
             Release hub = release("2.1.0", setup_url, "Setup.exe", PackageKind::installer);
             hub.code_signed = true;
             return hub;
         }(),
         kWindowsX64},
        // The download saved under a name of its own; the extensions agree in any case.
        {"hub.MSI",
         4096,
         {"--folder", "pc-module", "--version", "V2", "--url", kBucket + "/pc-module/2/hub.msi",
          "--filename", "OrvantaGamingHub-2.msi"},
         release("V2", kBucket + "/pc-module/2/hub.msi", "OrvantaGamingHub-2.msi",
                 PackageKind::installer),
         kWindowsX64},
    };
    for (Sample& sample : samples) {
        const std::string bytes = package_bytes(sample.size);
        const std::string platform_key(sample.platform.key);
        // Put in front, these three entries shift the sample's own options to start at index 3.
        sample.options.insert(sample.options.begin(),
                              {"make", "--package", package(sample.file, bytes)});
        sample.options.insert(sample.options.end(), {"--platform", platform_key});
        // Worked out from the bytes and not from the tool's output, so a wrong size or checksum in
        // the manifest cannot confirm itself.
        sample.expected.size_bytes = bytes.size();
        sample.expected.sha256 = sha256_hex(bytes);

        const auto made = run_tool(sample.options);
        ASSERT_EQ(made.status, ExitStatus::success) << sample.file << ": " << made.err;
        EXPECT_EQ(made.err, "");
        // Index 4 is the folder name: 0 `make`, 1 `--package`, 2 the path, 3 `--folder`, 4 its
        // value. This holds as long as a sample begins with --folder.
        const auto folder_name = sample.options[std::size_t(4)];
        const auto parsed = parse_release(made.out, folder_name, sample.platform);
        ASSERT_TRUE(parsed) << parsed.error().text;
        EXPECT_EQ(*parsed, sample.expected) << made.out;

        const auto checked = run_tool({"check", manifest_file(made.out), "--folder", folder_name,
                                       "--platform", platform_key});
        EXPECT_EQ(checked.status, ExitStatus::success) << checked.err;
        EXPECT_EQ(checked.err, "");
        EXPECT_NE(checked.out.find("sha256        " + sample.expected.sha256 + "\n"),
                  std::string::npos)
            << checked.out;
        // The same file read for another bucket folder: the launcher refuses the address.
        EXPECT_EQ(run_tool({"check", path_to_utf8(folder / "latest.json"), "--folder", "other",
                            "--platform", platform_key})
                      .err,
                  safety_check_sentence(
                      "release manifest was rejected: download address is outside the release "
                      "bucket") +
                      "\n");
    }
}

TEST_F(ReleaseToolTest, CheckPrintsTheReleaseAsTheLauncherSeesIt) {
    // With a UTF-8 byte-order mark, blanks to trim, a checksum in capitals and a Windows path.
    const auto engine = [&](const std::string& launch_args) {
        // In the launch path, four backslashes here are two in the JSON text and one in the parsed
        // value, `bin\Engine.exe`. `launch_args` is raw JSON that goes between the brackets.
        return manifest_file("\xEF\xBB\xBF{\"version\": \" 1.4.0 \", \"platforms\": {\"" +
                             std::string(kTargetPlatform.key) + "\": {\"url\": \"" + kBucket +
                             "/tavelle-engine/Engine.zip\", \"size_bytes\": 5, \"sha256\": \"" +
                             std::string(64, 'A') +
                             "\", \"launch\": \"bin\\\\Engine.exe\", \"launch_args\": [" +
                             launch_args + "]}}}");
    };
    // U+0001 is a control character. One bad argument refuses the whole release: nothing is
    // printed to standard output, not even the fields that were fine.
    const auto refused = run_tool({"check", engine("\"a\\u0001\""), "--folder", "tavelle-engine"});
    EXPECT_EQ(refused.status, ExitStatus::failed);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "The release information failed a safety check: release manifest was "
                           "rejected: launch arguments.\n");

    const auto checked =
        run_tool({"check", engine("\"a\\u00e9 x\", \"\""), "--folder", "tavelle-engine"});
    ASSERT_EQ(checked.status, ExitStatus::success) << checked.err;
    EXPECT_EQ(checked.out, "version       1.4.0\n"
                           "released_at   (none)\n"
                           "code_signed   false\n"
                           "platform      " +
                               std::string(kTargetPlatform.key) +
                               "\n"
                               "download_url  " +
                               kBucket +
                               "/tavelle-engine/Engine.zip\n"
                               "file_name     Engine.zip\n"
                               "kind          archive\n"
                               "size_bytes    5\n"
                               "sha256        " +
                               std::string(64, 'a') +
                               "\n"
                               "launch        bin/Engine.exe\n"
                               "launch_args   [\"a\xC3\xA9 x\", \"\"]\n");
}

TEST_F(ReleaseToolTest, CheckGivesTheLinuxSentenceForASetupProgramInTheLinuxEntry) {
    // Both platforms get this same entry, so the two runs differ in --platform alone and the
    // result does not depend on the system running the tests.
    const std::string setup_entry = "{\"url\": \"" + kBucket +
                                    "/pc-module/HubSetup.exe\", \"size_bytes\": 5, \"sha256\": \"" +
                                    std::string(64, 'a') + "\"}";
    const std::string both =
        manifest_file(R"({"version": "2.1.0", "platforms": {"linux-x86_64": )" + setup_entry +
                      R"(, "windows-x86_64": )" + setup_entry + "}}");
    const auto on_linux =
        run_tool({"check", both, "--folder", "pc-module", "--platform", "linux-x86_64"});
    EXPECT_EQ(on_linux.status, ExitStatus::failed);
    EXPECT_EQ(on_linux.out, "");
    // For Linux the entry counts as no build at all, although the manifest has a key for it.
    EXPECT_EQ(on_linux.err, "The release information failed a safety check: release manifest was "
                            "rejected: no Linux x64 build.\n");
    const auto on_windows =
        run_tool({"check", both, "--folder", "pc-module", "--platform", "windows-x86_64"});
    EXPECT_EQ(on_windows.status, ExitStatus::success) << on_windows.err;
    EXPECT_NE(on_windows.out.find("kind          installer\n"), std::string::npos)
        << on_windows.out;
}

TEST_F(ReleaseToolTest, CheckAppliesTheLaunchersTextLimitAndDecoding) {
    // Blanks are added after this text to reach an exact length. JSON permits trailing whitespace,
    // so the length is what changes and the content stays valid.
    const std::string valid = "{\"version\": \"1\", \"platforms\": {\"" +
                              std::string(kTargetPlatform.key) + "\": {\"url\": \"" + kBucket +
                              "/pc-module/Hub.zip\", \"size_bytes\": 1, \"sha256\": \"" +
                              std::string(64, 'b') + "\"}}}";
    // 65,536 bytes of text are read; one more and the launcher gives up.
    EXPECT_EQ(run_tool({"check", manifest_file(valid + std::string(65'536 - valid.size(), ' ')),
                        "--folder", "pc-module"})
                  .status,
              ExitStatus::success);
    const auto longer =
        run_tool({"check", manifest_file(valid + std::string(65'537 - valid.size(), ' ')),
                  "--folder", "pc-module"});
    EXPECT_EQ(longer.status, ExitStatus::failed);
    // The launcher's sentence comes first and the tool's explanation on the line after it.
    EXPECT_EQ(longer.err, std::string(kReleaseUnreadable) +
                              "\n(its text is longer than the 65536 bytes the launcher reads)\n");
    // Far larger files are refused without being read whole.
    EXPECT_EQ(run_tool({"check", manifest_file(valid + std::string(std::size_t{8} << 20, ' ')),
                        "--folder", "pc-module"})
                  .status,
              ExitStatus::failed);

    // UTF-16 with its byte-order mark: 2 bytes a character, the limit is on the decoded text.
    std::string utf16 = "\xFF\xFE";
    // 40,000 characters make a file of 80,002 bytes with the mark, well over 65,536, yet they
    // decode to 40,000 bytes of UTF-8. A limit on the raw bytes would refuse this file.
    for (const char c : valid + std::string(40'000 - valid.size(), ' ')) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    EXPECT_EQ(run_tool({"check", manifest_file(utf16), "--folder", "pc-module"}).status,
              ExitStatus::success);

    // A file that cannot be read is the tool's failure, not the launcher's sentence.
    const auto missing =
        run_tool({"check", path_to_utf8(folder / "absent.json"), "--folder", "pc-module"});
    EXPECT_EQ(missing.status, ExitStatus::failed);
    EXPECT_TRUE(missing.err.starts_with(
        "velmora-release check: " + path_to_utf8(folder / "absent.json") + " could not be read: "))
        << missing.err;
}

TEST_F(ReleaseToolTest, MakeRefusesWhatTheLauncherWouldAndPrintsNothing) {
    const std::string zip = package("Hub.zip", "zip bytes");
    const std::string empty = package("Empty.zip", "");
    const std::string setup = package("Setup.exe", "setup bytes");
    const std::string msi = package("Setup.MSI", "msi bytes");
    // Builds a complete command line for a valid version and folder, with `url` as the part after
    // the bucket address. `extra` goes at the end, which is how a case adds one troublesome
    // option.
    const auto make = [&](const std::string& file, const std::string& url,
                          std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"make",      "--folder", "pc-module",
                                           "--version", "2.0.0",    "--package",
                                           file,        "--url",    kBucket + url};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    // The start of the message for reasons that come from the launcher's own rules. The tool's own
    // objections, further down the table, lack it.
    const std::string refused = "velmora-release make: the launcher would refuse this release: "
                                "release manifest was rejected: ";
    // `err` leaves out the final newline. An empty `err` stands for a command-line mistake, where
    // the status is compared and the message is not.
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {make(zip, "/other/Hub.zip"), refused + "download address is outside the release bucket"},
        {make(zip, "/pc-module/Hub.zip?x=1"),
         refused + "download address is outside the release bucket"},
        {make(zip, "/pc-module/Hub.zip", {"--version", "_1"}), ""}, // given twice: usage
        {make(empty, "/pc-module/Empty.zip"), refused + "package size"},
        {make(zip, "/pc-module/Hub"), refused + "package type"},
        {make(zip, "/pc-module/Hub.zip", {"--filename", "Hub.exe"}),
         refused + "file name does not match the download address"},
        {make(zip, "/pc-module/Hub.zip", {"--filename", "my hub.zip"}), refused + "file name"},
        {make(zip, "/pc-module/Hub.zip", {"--launch", "../Game.exe"}), refused + "launch path"},
        // Linux has no uninstall registry for a setup to leave its copy in: not a Linux build.
        {make(setup, "/pc-module/Setup.exe", {"--platform", "linux-x86_64"}),
         refused + "no Linux x64 build"},
        {make(msi, "/pc-module/Setup.MSI", {"--platform", "linux-x86_64"}),
         refused + "no Linux x64 build"},
        {make(zip, "/pc-module/Hub.zip", {"--arg", "a\tb"}), refused + "launch arguments"},
        // What the launcher would accept but silently drop or misread.
        {make(setup, "/pc-module/Setup.exe",
              {"--launch", "Game.exe", "--platform", "windows-x86_64"}),
         "velmora-release make: --launch and --arg are for archives (.zip); the launcher ignores "
         "them for a setup program"},
        {make(zip, "/pc-module/Hub.zip", {"--released-at", std::string(41, '1')}),
         "velmora-release make: the launcher shows no release time unless --released-at is 1 to "
         "40 bytes long after trimming"},
        {make(zip, "/pc-module/Hub.exe", {"--platform", "windows-x86_64"}),
         "velmora-release make: the package Hub.zip does not have the extension of the file the "
         "launcher saves (Hub.exe)"},
    };
    for (const auto& c : cases) {
        const auto made = run_tool(c.arguments);
        // Checked ahead of the branch so that it covers the usage case too: output redirected to a
        // file would otherwise hold a manifest the launcher refuses.
        EXPECT_EQ(made.out, "") << c.err;
        if (c.err.empty()) {
            EXPECT_EQ(made.status, ExitStatus::usage);
            continue;
        }
        EXPECT_EQ(made.status, ExitStatus::failed) << c.err;
        EXPECT_EQ(made.err, c.err + "\n");
    }
    // The version is checked like any other field.
    auto bad_version = make(zip, "/pc-module/Hub.zip");
    // Index 4 is the value after --version. Replacing it in place avoids a second --version, which
    // is a usage error as the table shows.
    bad_version[4] = "_1";
    EXPECT_EQ(run_tool(bad_version).err, refused + "version\n");

    const auto unreadable =
        run_tool(make(path_to_utf8(folder / "absent.zip"), "/pc-module/absent.zip"));
    EXPECT_EQ(unreadable.status, ExitStatus::failed);
    EXPECT_TRUE(unreadable.err.starts_with("velmora-release make: the package " +
                                           path_to_utf8(folder / "absent.zip") +
                                           " could not be read: "))
        << unreadable.err;
}

TEST_F(ReleaseToolTest, KeygenAndSignMakeSignaturesTheLauncherAccepts) {
    const std::string key_file = path_to_utf8(folder / "release.key");
    const auto made = run_tool({"keygen", key_file});
    ASSERT_EQ(made.status, ExitStatus::success) << made.err;
    ASSERT_EQ(made.out.size(), 89u);
    const auto keys = parse_public_keys(made.out.substr(0, 88));
    ASSERT_TRUE(keys) << keys.error();

    // A key is never replaced.
    const std::string first_key = read_file(folder / "release.key");
    // keygen runs again on the same path, and the file is compared with the copy read above, so a
    // refusal that had already emptied the file would be caught.
    const auto again = run_tool({"keygen", key_file});
    EXPECT_EQ(again.status, ExitStatus::failed);
    EXPECT_EQ(again.err, "velmora-release keygen: " + key_file +
                             " already exists; keygen never replaces a key\n");
    EXPECT_EQ(read_file(folder / "release.key"), first_key);

    // Ends in CR LF to show that the signature covers the bytes as they stand, with no change of
    // line endings between sign and the file.
    const std::string manifest = "{\"version\": \"1\"}\r\n";
    const std::string file = manifest_file(manifest);
    const auto signed_file = run_tool({"sign", file, "--key", key_file});
    ASSERT_EQ(signed_file.status, ExitStatus::success) << signed_file.err;
    const auto signature = parse_signature_file(read_file(folder / "latest.json.sig"));
    ASSERT_TRUE(signature) << signature.error();
    EXPECT_TRUE(is_signed_by_any(*keys, *signature, manifest));
    std::string changed = manifest;
    // size() - 2 is the CR. Turning it into LF keeps the length and changes a single byte, which
    // must be enough to break the signature.
    changed[changed.size() - 2] = '\n';
    EXPECT_FALSE(is_signed_by_any(*keys, *signature, changed));

    const auto printed = run_tool({"sign", file, "--key", key_file, "--print"});
    ASSERT_EQ(printed.status, ExitStatus::success);
    // The printed form is read by the same parser, so it can be saved as a signature file. It is
    // verified on its own and not compared with the first signature.
    const auto printed_signature = parse_signature_file(printed.out);
    ASSERT_TRUE(printed_signature) << printed_signature.error();
    EXPECT_TRUE(is_signed_by_any(*keys, *printed_signature, manifest));

    // Another key's signature is not this key's.
    const auto other = run_tool({"keygen", path_to_utf8(folder / "other.key")});
    ASSERT_EQ(other.status, ExitStatus::success);
    const auto other_signature = parse_signature_file(
        run_tool({"sign", file, "--key", path_to_utf8(folder / "other.key"), "--print"}).out);
    ASSERT_TRUE(other_signature);
    EXPECT_FALSE(is_signed_by_any(*keys, *other_signature, manifest));

    // The manifest itself is passed as the key, a file that can be read, so the failure is about
    // its content and not about opening it.
    const auto not_a_key = run_tool({"sign", file, "--key", file});
    EXPECT_EQ(not_a_key.status, ExitStatus::failed);
    EXPECT_TRUE(not_a_key.err.starts_with("velmora-release sign: " + file +
                                          " is not a release-signing key: "))
        << not_a_key.err;
}

TEST_F(ReleaseToolTest, CheckAsksForTheSignatureOfTheExactBytes) {
    const auto public_key = [&](const std::string& name) {
        const auto made = run_tool({"keygen", path_to_utf8(folder / name)});
        EXPECT_EQ(made.status, ExitStatus::success) << made.err;
        return made.out.substr(0, 88);
    };
    const std::string first = public_key("first.key");
    const std::string second = public_key("second.key");
    const std::string file = manifest_file(
        "{\"version\": \"1\", \"platforms\": {\"" + std::string(kTargetPlatform.key) +
        "\": {\"url\": \"" + kBucket + "/pc-module/Hub.zip\", \"size_bytes\": 1, \"sha256\": \"" +
        std::string(64, 'b') + "\"}}}\n");
    // Folds status and message into one string, so a single comparison covers both: `ok` for
    // success, otherwise the text of the error stream.
    const auto check = [&](const std::string& keys) {
        const auto run = run_tool({"check", file, "--folder", "pc-module", "--keys", keys});
        return run.status == ExitStatus::success ? std::string("ok") : run.err;
    };
    const std::string missing = safety_check_sentence(kSignatureMissing) + "\n";
    const std::string mismatch = safety_check_sentence(kSignatureMismatch) + "\n";

    // No signature file exists yet. An empty key list asks for none, so the check passes here and
    // fails on the next line, where a key is given.
    EXPECT_EQ(check(""), "ok");
    EXPECT_EQ(check(first), missing);
    ASSERT_EQ(run_tool({"sign", file, "--key", path_to_utf8(folder / "first.key")}).status,
              ExitStatus::success);
    EXPECT_EQ(check(first), "ok");
    EXPECT_EQ(check(second), mismatch);
    // Two keys while rotating: a signature by either is enough.
    EXPECT_EQ(check(second + ", " + first), "ok");

    // One blank more after signing.
    const std::string signed_text = read_file(folder / "latest.json");
    write_file(folder / "latest.json", signed_text + " ");
    EXPECT_EQ(check(first), mismatch);
    // Put back so that the next mismatch comes from the signature file alone.
    write_file(folder / "latest.json", signed_text);
    // Text that cannot be parsed as a signature counts as a mismatch, the same sentence as for a
    // wrong key.
    write_file(folder / "latest.json.sig", "not a signature\n");
    EXPECT_EQ(check(first), mismatch);

    // A key that cannot be read is a mistake on the command line, hence the usage status. The
    // message counts the keys from 1.
    const auto bad_keys = run_tool({"check", file, "--folder", "pc-module", "--keys", "B123"});
    EXPECT_EQ(bad_keys.status, ExitStatus::usage);
    EXPECT_TRUE(bad_keys.err.starts_with("velmora-release check: --keys: public key 1 "))
        << bad_keys.err;
}

// Publishers read and diff these files: the layout is part of what the tool promises.
TEST(ManifestText, LaysTheManifestOutForPeopleToRead) {
    release_tool::ManifestDraft everything{
        .version = "1.4.0",
        .released_at = "2026-12-01",
        .code_signed = true,
        .platform_key = "windows-x86_64",
        .url = "https://releases.velmora.example/tavelle-engine/win/TavelleEngine-1.4.0.zip",
        .filename = "Tavelle Engine.zip",
        .size_bytes = 17'179'869'184,
        .sha256 = std::string(64, 'a'),
        .launch = "Tavelle Engine 1.4.0\\TavelleEngine.exe",
        .launch_args = {"--product", "say \"hi\"", "", "tab\there"},
    };
    // manifest_text lays the draft out and does not judge it: a file name with a blank goes
    // through here, though make refuses one. In the raw literal the escapes are seen as written to
    // the file, so one backslash in the path appears as two and the tab as `\t`.
    EXPECT_EQ(release_tool::manifest_text(everything), R"({
  "version": "1.4.0",
  "released_at": "2026-12-01",
  "code_signed": true,
  "platforms": {
    "windows-x86_64": {
      "url": "https://releases.velmora.example/tavelle-engine/win/TavelleEngine-1.4.0.zip",
      "filename": "Tavelle Engine.zip",
      "size_bytes": 17179869184,
      "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      "launch": "Tavelle Engine 1.4.0\\TavelleEngine.exe",
      "launch_args": ["--product", "say \"hi\"", "", "tab\there"]
    }
  }
}
)");

    // Left out of the text are the release time, file name, launch path and arguments, which this
    // draft does not set. `code_signed` is written even so, as false.
    release_tool::ManifestDraft least;
    least.version = "2";
    least.platform_key = "linux-x86_64";
    least.url = "https://releases.velmora.example/pc-module/hub.zip";
    least.size_bytes = 1;
    least.sha256 = std::string(64, '0');
    EXPECT_EQ(release_tool::manifest_text(least), R"({
  "version": "2",
  "code_signed": false,
  "platforms": {
    "linux-x86_64": {
      "url": "https://releases.velmora.example/pc-module/hub.zip",
      "size_bytes": 1,
      "sha256": "0000000000000000000000000000000000000000000000000000000000000000"
    }
  }
}
)");
    EXPECT_EQ(release_tool::json_string_list({"a b", "\x1f"}), R"(["a b", "\u001f"])");
}

TEST(ReleaseToolCommandLine, MistakesGiveAClearMessageAndStatusTwo) {
    // `first_line` is the message alone, since the error stream can go on with the usage text
    // below it.
    const struct {
        std::vector<std::string> arguments;
        std::string first_line;
    } cases[] = {
        {{}, "velmora-release: a command is needed: make, check, verify, keygen or sign"},
        {{"publish"}, "velmora-release: unknown command 'publish'"},
        {{"help", "publish"},
         "velmora-release: help takes one command name: make, check, verify, keygen or sign"},
        {{"make", "--folder", "pc-module"}, "velmora-release make: missing --version"},
        {{"check", "--folder", "pc-module"}, "velmora-release check: missing FILE"},
        {{"check", "a.json", "b.json", "--folder", "pc-module"},
         "velmora-release check: unexpected argument b.json"},
        {{"check", "a.json", "--folder"}, "velmora-release check: --folder needs a value"},
        {{"check", "a.json", "--folder", "x", "--folder=y"},
         "velmora-release check: --folder is given twice"},
        {{"check", "a.json", "--folder", "x", "--platform", "macos-arm64"},
         "velmora-release check: --platform must be windows-x86_64 or linux-x86_64"},
        {{"verify", "--folder", "../launcher"},
         "velmora-release verify: --folder must be one bucket folder name: 1 to 128 ASCII "
         "letters, digits, \"+\", \"-\", \".\" or \"_\", starting with a letter or digit"},
        {{"verify", "--folder", "x", "--bogus=1"},
         "velmora-release verify: unknown option --bogus"},
        {{"verify", "-f", "x"}, "velmora-release verify: unknown option -f"},
        {{"sign", "a.json", "--key", "k", "--print=yes"},
         "velmora-release sign: --print takes no value"},
        {{"keygen"}, "velmora-release keygen: missing KEYFILE"},
    };
    for (const auto& c : cases) {
        const auto run = run_tool(c.arguments);
        EXPECT_EQ(run.status, ExitStatus::usage) << c.first_line;
        EXPECT_EQ(run.out, "");
        // find gives npos when there is no newline, and substr then takes the whole text, so
        // one-line messages work too.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
    }
    // A command's mistake also shows how the command is written.
    EXPECT_NE(run_tool({"check"}).err.find("\nusage: velmora-release check FILE --folder F"),
              std::string::npos);
}

TEST(ReleaseToolCommandLine, HelpGoesToStandardOutput) {
    // Spelling out the type of the first element is what lets the bare braces after it become
    // vectors too.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"help"}, {"-h"}}) {
        const auto run = run_tool(arguments);
        EXPECT_EQ(run.status, ExitStatus::success);
        EXPECT_TRUE(run.out.starts_with("usage: velmora-release COMMAND [OPTIONS]\n")) << run.out;
        // The newline and two blanks in front tie the match to the start of a line in the command
        // list, so the same word inside a sentence does not count.
        for (const char* command :
             {"\n  make ", "\n  check ", "\n  verify ", "\n  keygen ", "\n  sign "})
            EXPECT_NE(run.out.find(command), std::string::npos) << command;
    }
    // --help wins over anything missing, but not when it is an option's value.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"make", "--help"},
                                                      {"help", "make"},
                                                      {"make", "--folder", "x", "-h"}}) {
        const auto run = run_tool(arguments);
        EXPECT_EQ(run.status, ExitStatus::success);
        EXPECT_TRUE(run.out.starts_with("usage: velmora-release make --folder F")) << run.out;
    }
    // --folder takes `-h` as its value, so no help is shown and the next thing found wanting is
    // --version.
    EXPECT_TRUE(run_tool({"make", "--folder", "-h"})
                    .err.starts_with("velmora-release make: missing --version\n"));
    EXPECT_EQ(run_tool({"--version"}).out,
              "velmora-release " + std::string(kLauncherVersion) + "\n");
}

} // namespace
} // namespace velmora
