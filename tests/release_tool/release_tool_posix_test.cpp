// What only a POSIX system shows of velmora-release: the private key's permissions, and links
// planted where the tool writes.

#include "core/text/utf.h"
#include "tests/release_tool/tool_runner.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmora {
namespace {

TEST(ReleaseToolPosix, ThePrivateKeyIsTheOwnersAloneWhateverTheUmask) {
    testing::TempFolder folder;
    // A umask of 0 takes no permission away, so the mode read back is the one the tool asked for.
    // The umask belongs to the whole process, so it is restored before the first assertion can end
    // the test.
    const mode_t previous = ::umask(0);
    const auto made = testing::run_tool({"keygen", path_to_utf8(folder / "release.key")});
    ::umask(previous);
    ASSERT_EQ(made.status, release_tool::ExitStatus::success) << made.err;
    struct stat status {};
    ASSERT_EQ(::stat((folder / "release.key").c_str(), &status), 0);
    // 0777 keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A link planted where the key goes is not followed.
    ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), (folder / "planted.key").c_str()), 0);
    const auto planted = testing::run_tool({"keygen", path_to_utf8(folder / "planted.key")});
    EXPECT_EQ(planted.status, release_tool::ExitStatus::failed);
    // The link dangles, so a tool that followed it would have created this file.
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
}

// Signing goes through a file named after the signature with .tmp added, and a link under that
// name has to stop it: no signature appears and the link's target stays as it was.
TEST(ReleaseToolPosix, SignNeverWritesThroughALinkPlantedAsItsTemporaryFile) {
    testing::TempFolder folder;
    const std::string key_file = path_to_utf8(folder / "release.key");
    ASSERT_EQ(testing::run_tool({"keygen", key_file}).status, release_tool::ExitStatus::success);
    testing::write_file(folder / "latest.json", "{\"version\": \"1\"}\n");
    const std::string manifest = path_to_utf8(folder / "latest.json");
    const std::string in_the_way = "velmora-release sign: " + manifest +
                                   ".sig could not be written: " + manifest +
                                   ".sig.tmp is in the way; remove it and sign again\n";

    // Following the link would overwrite an existing target or create an absent one; the two cases
    // cover both.
    struct Case {
        const char* what;
        bool victim_exists;
    };
    for (const Case& c : {Case{"a link to a file of someone else's", true},
                          Case{"a link to a name nothing has yet", false}}) {
        SCOPED_TRACE(c.what);
        const auto victim = folder / "victim";
        std::filesystem::remove(victim);
        if (c.victim_exists)
            testing::write_file(victim, "precious");
        // remove takes away the link itself, not what it points to. The name must be free, since
        // create_symlink fails on one that exists.
        std::filesystem::remove(folder / "latest.json.sig.tmp");
        std::filesystem::create_symlink(victim, folder / "latest.json.sig.tmp");

        const auto signed_file = testing::run_tool({"sign", manifest, "--key", key_file});
        EXPECT_EQ(signed_file.status, release_tool::ExitStatus::failed);
        EXPECT_EQ(signed_file.err, in_the_way);
        EXPECT_EQ(std::filesystem::exists(victim), c.victim_exists);
        if (c.victim_exists) {
            EXPECT_EQ(testing::read_file(victim), "precious");
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "latest.json.sig"));
    }

    // Once the planted name is gone, signing works and the signature is readable by all, as it
    // is published.
    std::filesystem::remove(folder / "latest.json.sig.tmp");
    // Fixed so that the result does not depend on the caller's umask: 022 clears write for group
    // and others, which turns 0666 into 0644.
    const mode_t previous = ::umask(022);
    const auto signed_file = testing::run_tool({"sign", manifest, "--key", key_file});
    ::umask(previous);
    ASSERT_EQ(signed_file.status, release_tool::ExitStatus::success) << signed_file.err;
    struct stat status {};
    ASSERT_EQ(::stat((folder / "latest.json.sig").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_FALSE(std::filesystem::exists(folder / "latest.json.sig.tmp"));
}

} // namespace
} // namespace velmora
