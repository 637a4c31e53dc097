/*
 * Runs the file helpers on real files and folders, with a fresh TempFolder in each test, and
 * checks both what ends up on disk and what the error text says. Calls that a later step builds on
 * are asserted, so a failed setup stops the test at its cause.
 */
#include "core/system/file_ops.h"
#include "core/text/utf.h"
#include "tests/support/regex_matcher.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <map>

namespace velmora {
namespace {

using velmora::testing::FullyMatches;
using velmora::testing::TempFolder;

TEST(FileOps, WritesReadsAndReplacesFiles) {
    TempFolder temp;
    // C3 B6 is the UTF-8 form of ö; path_from_utf8 keeps the name independent of the narrow
    // encoding the platform uses.
    const auto nested = temp / "a" / path_from_utf8("z\xC3\xB6") / "c";
    ASSERT_TRUE(create_folders(nested));
    ASSERT_TRUE(create_folders(nested)); // an existing folder is fine

    // The new content has 6 bytes and the old 17, so reading back exactly "second" shows that no
    // tail of the old file is left.
    ASSERT_TRUE(write_whole_file(nested / "new.tmp", "second"));
    ASSERT_TRUE(write_whole_file(nested / "file.txt", "first, and longer"));
    ASSERT_TRUE(rename_path(nested / "new.tmp", nested / "file.txt"));
    EXPECT_EQ(read_whole_file(nested / "file.txt"), "second");
    EXPECT_FALSE(std::filesystem::exists(nested / "new.tmp"));

    ASSERT_TRUE(remove_tree(temp / "a"));
    EXPECT_FALSE(std::filesystem::exists(temp / "a"));
    EXPECT_TRUE(remove_tree(temp / "a")); // already gone is fine
}

TEST(FileOps, StreamsIntoAFileAndCountsTheBytes) {
    TempFolder temp;
    auto writer = FileWriter::create(temp / "out.bin");
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write("abc"));
    ASSERT_TRUE(writer->write(std::string(100000, 'x')));
    EXPECT_EQ(writer->bytes_written(), 100003u);
    ASSERT_TRUE(writer->sync());
    ASSERT_TRUE(writer->close());
    // The size is read only after close, when all 3 + 100000 bytes must have left the writer.
    EXPECT_EQ(std::filesystem::file_size(temp / "out.bin"), 100003u);
}

TEST(FileOps, DescribesFailuresWithTheSystemCode) {
    TempFolder temp;
    // Linux says ENOENT (2); Windows says "path not found" (3) for a missing folder.
    EXPECT_THAT(write_whole_file(temp / "missing" / "f.txt", "x").error(),
                FullyMatches(".+ \\(os error (2|3)\\)"));
    EXPECT_THAT(read_whole_file(temp / "nothing.txt").error(), FullyMatches(".+ \\(os error 2\\)"));
    // A plain file stands where a parent folder is needed. The code differs between systems, so
    // the pattern takes any number.
    ASSERT_TRUE(write_whole_file(temp / "plain", "x"));
    EXPECT_THAT(create_folders(temp / "plain" / "below").error(),
                FullyMatches(".+ \\(os error [0-9]+\\)"));
}

TEST(FileOps, ListsAFoldersEntriesWithTheirKinds) {
    TempFolder temp;
    ASSERT_TRUE(create_folders(temp / "sub"));
    ASSERT_TRUE(write_whole_file(temp / path_from_utf8("z\xC3\xB6.txt"), "x"));
    auto entries = list_folder(temp.path());
    ASSERT_TRUE(entries) << entries.error();
    // A map makes the comparison independent of the order in which the system lists entries.
    std::map<std::string, FolderEntry::Kind> kinds;
    for (const auto& entry : *entries)
        kinds[path_to_utf8(entry.name)] = entry.kind;
    EXPECT_EQ(kinds,
              (std::map<std::string, FolderEntry::Kind>{
                  {"sub", FolderEntry::Kind::folder}, {"z\xC3\xB6.txt", FolderEntry::Kind::file}}));
    // An empty folder is a success with no entries, while a missing one is an error.
    EXPECT_TRUE(list_folder(temp / "sub").value().empty());
    EXPECT_THAT(list_folder(temp / "missing").error(), FullyMatches(".+ \\(os error (2|3)\\)"));

    EXPECT_TRUE(path_exists(temp / "sub"));
    EXPECT_FALSE(path_exists(temp / "missing"));
}

} // namespace
} // namespace velmora
