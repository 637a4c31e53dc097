/*
 * Unpacks fixture archives into temporary product folders and checks the file tree left behind,
 * the returned root folder, the error text and the progress reports. An archive goes into the
 * staging folder first; when that succeeds, an old copy of the version is renamed aside and
 * staging is renamed into its place. The folders that exist afterwards therefore show how far a
 * run got. UnpackPlace supplies the folders and the sink, while the move and listing failures are
 * reached by calling the placing functions directly with paths that do not exist.
 */
#include "core/placing/place_version.h"
#include "core/placing/unpack.h"
#include "tests/support/regex_matcher.h"
#include "tests/support/unpack_test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velmora::testing::FullyMatches;
using velmora::testing::read_tree;
using velmora::testing::UnpackPlace;
using velmora::testing::zip_fixture;

using Tree = std::map<std::string, std::string>;

PlacingError not_unpacked(std::string detail) {
    return {PlacingErrorKind::not_unpacked, std::move(detail)};
}

// Adds up regular files at every depth; folders count for nothing. The folder must exist, since
// the iterator throws on a missing one.
std::uint64_t total_file_bytes(const fs::path& folder) {
    std::uint64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

// A lone folder at the top of the archive becomes the root. A file at the top, two folders or an
// empty archive leave the version folder itself as the root. When two entries share a name, the
// later content wins, and backslashes in stored names separate folders just as slashes do.
TEST(Unpack, FindsTheRootFolderOfTheProductsFiles) {
    const struct {
        const char* fixture;
        const char* root; // relative to the version folder
        // Folders are keys that end in a slash with an empty value; files map to their content.
        Tree tree;
    } cases[] = {
        {"single_folder.zip",
         "product",
         {{"product/", ""},
          {"product/bin/", ""},
          {"product/bin/app.txt", "app\n"},
          {"product/readme.txt", "readme\n"}}},
        {"top_files.zip", "", {{"app.txt", "app\n"}}},
        {"two_top.zip", "", {{"one/", ""}, {"one/a.txt", "a"}, {"two/", ""}, {"two/b.txt", "b"}}},
        {"empty.zip", "", {}},
        {"duplicate.zip", "", {{"same.txt", "second\n"}}},
        {"backslash_and_dots.zip",
         "dir",
         {{"dir/", ""},
          {"dir/sub/", ""},
          {"dir/sub/file.txt", "backslash\n"},
          {"dir/y.txt", "dots\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        UnpackPlace place;
        auto root = place.unpack(c.fixture);
        ASSERT_TRUE(root) << root.error();
        // An empty root is compared with the bare version path, because joining an empty string
        // would add a trailing separator and make the paths unequal.
        EXPECT_EQ(*root, *c.root ? place.version / c.root : place.version);
        EXPECT_EQ(read_tree(place.version), c.tree);
        EXPECT_FALSE(fs::exists(place.staging));
    }
}

TEST(Unpack, UnpacksArchivesMadeByOtherTools) {
    // (Info-ZIP's archive stores its non-ASCII name without the UTF-8 flag; the reader's test
    // covers it.)
    const Tree expected = read_tree(zip_fixture("tree"));
    for (const char* fixture : {"bsdtar.zip", "7z.zip", "python.zip", "python_zip64.zip"}) {
        SCOPED_TRACE(fixture);
        UnpackPlace place;
        auto root = place.unpack(fixture);
        ASSERT_TRUE(root) << root.error();
        EXPECT_EQ(*root, place.version);
        EXPECT_TRUE(read_tree(place.version) == expected);
    }
}

TEST(Unpack, RefusesUnsafeNamesAndWritesNothingOutsideTheStagingFolder) {
    // The sentence shows the name as stored, control characters escaped.
    const struct {
        const char* slug;
        std::string_view shown_name;
    } cases[] = {
        {"dotdot_slash", "../evil.txt"},
        {"dotdot_backslash", "..\\evil.txt"},
        {"climb_later", "a/../../evil.txt"},
        {"absolute", "/tmp/evil.txt"},
        {"absolute_backslash", "\\evil.txt"},
        {"drive", "C:/evil.txt"},
        {"drive_relative", "C:evil.txt"},
        {"unc", "\\\\server\\share\\evil.txt"},
        {"nul_byte", "ok\\u0000/../../evil.txt"},
        {"device", "bin/CON.txt"},
        {"stream", "bin/app.exe:hidden"},
        {"trailing_dot", "bin/app."},
        {"superscript_device", "bin/COM\xC2\xB9.txt"},
        {"console_device", "CONOUT$"},
        {"wildcard", "bin/*.exe"},
        {"control_character", "bin/a\\u0001b.txt"},
        {"empty", ""},
        {"dot", "."},
        {"back_to_start", "a/.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slug);
        UnpackPlace place;
        auto root = place.unpack(std::string("unsafe_") + c.slug + ".zip");
        ASSERT_FALSE(root);
        EXPECT_EQ(root.error(),
                  not_unpacked("the archive holds an unsafe path: " + std::string(c.shown_name)));
        // Reads the whole temporary folder, not just staging, so a file that climbed out shows up:
        // ../evil.txt would land in apps/tavelle-engine/. The tree also shows that ok.txt, once
        // written, stays and that no version folder appears.
        EXPECT_EQ(read_tree(place.temp.path()),
                  (Tree{{"apps/", ""},
                        {"apps/tavelle-engine/", ""},
                        {"apps/tavelle-engine/1.4.0.partial/", ""},
                        {"apps/tavelle-engine/1.4.0.partial/ok.txt", "fine\n"}}));
    }
}

// An entry that resolves to the staging folder itself is accepted as a folder and adds nothing to
// the tree, while the names . and a/.. in the table above are refused.
TEST(Unpack, TakesAFolderEntryForTheUnpackingFolderItself) {
    UnpackPlace place;
    auto root = place.unpack("dot_folder.zip");
    ASSERT_TRUE(root) << root.error();
    EXPECT_EQ(read_tree(place.version), (Tree{{"ok.txt", "fine\n"}}));
}

// The opening words tell the stage that failed: an unreadable structure or an unsupported method
// is reported as a damaged archive, while a bad checksum or a broken stream turns up during
// extraction and is reported as a failed write. The entry limit has its own sentence.
TEST(Unpack, AnswersEachFailureOfTheUnpackingStage) {
    const struct {
        const char* fixture;
        const char* detail;
    } cases[] = {
        {"not_zip.bin",
         "the archive is damaged: invalid Zip archive: Could not find central directory end"},
        {"short_21.bin", "the archive is damaged: invalid Zip archive: Invalid zip header"},
        {"bzip2.zip",
         "the archive is damaged: unsupported Zip archive: Compression method not supported"},
        {"encrypted.zip",
         "the archive is damaged: unsupported Zip archive: Password required to decrypt file"},
        {"bad_crc.zip", "could not write the unpacked files: Invalid checksum"},
        {"corrupt_deflate.zip", "could not write the unpacked files: Corrupt deflate stream"},
        {"entries_200001.zip", "the archive is larger than the launcher allows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        UnpackPlace place;
        auto root = place.unpack(c.fixture);
        ASSERT_FALSE(root);
        EXPECT_EQ(root.error(), not_unpacked(c.detail));
        EXPECT_FALSE(fs::exists(place.version));
    }

    UnpackPlace place;
    auto missing = place.unpack("no-such.zip");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, PlacingErrorKind::not_unpacked);
    // The system's wording differs between platforms, so only the prefix and the code are fixed; 2
    // means file not found on both Windows and Linux.
    EXPECT_THAT(missing.error().text,
                FullyMatches("could not write the unpacked files: .+ \\(os error 2\\)"));
}

TEST(Unpack, ChecksTheEntryLimitBeforeWritingAnything) {
    UnpackPlace place;
    ASSERT_TRUE(create_folders(place.staging));
    ASSERT_TRUE(write_whole_file(place.staging / "stale.txt", "from an earlier attempt"));
    auto refused = place.unpack("entries_200001.zip");
    ASSERT_FALSE(refused);
    EXPECT_FALSE(fs::exists(place.staging)); // removed first, never created again
    EXPECT_TRUE(place.sink.reports().empty());

    // The count comes from the end record: a directory that holds none of the entries it
    // announces is refused for its size, not walked.
    EXPECT_EQ(place.unpack("entries_claimed_200001.zip").error(),
              not_unpacked("the archive is larger than the launcher allows"));

    // Exactly 200000 entries is still allowed. Using the same place shows that the two refusals
    // left nothing that blocks a later run.
    auto root = place.unpack("entries_200000.zip");
    ASSERT_TRUE(root) << root.error();
    EXPECT_EQ(*root, place.version / "d");
    ASSERT_GE(place.sink.reports().size(), 2u);
    EXPECT_EQ(place.sink.reports().front(),
              (InstallProgress{"tavelle-engine", InstallPhase::unpacking, 1, 200000}));
    EXPECT_EQ(place.sink.reports().back().received, 200000u);
}

TEST(Unpack, StopsAtTheUnpackedBytesLimitOneByteOver) {
    const std::uint64_t limit = 10u << 20;
    const PlacingError too_large = not_unpacked("the archive is larger than the launcher allows");
    // 100 names over one 1 MiB entry, and one entry that claims 1000 bytes but inflates to 20 MiB.
    for (const char* fixture : {"bomb_overlap.zip", "bomb_ratio.zip"}) {
        // Bytes are counted as they are written, not as the archive declares them. For the
        // overlapping archive ten names fill the limit exactly (10 x 1048576 = 10485760) and the
        // eleventh writes one more byte; the ratio archive stops inside its single entry, long
        // after the 1000 bytes it claims.
        SCOPED_TRACE(fixture);
        UnpackPlace place;
        auto root = place.unpack(fixture, UnpackSettings{.max_unpacked_bytes = limit});
        ASSERT_FALSE(root);
        EXPECT_EQ(root.error(), too_large);
        EXPECT_EQ(total_file_bytes(place.staging), limit + 1); // what was written stays
    }

    UnpackPlace exact; // three.zip holds 2 bytes: exactly the limit is allowed
    EXPECT_TRUE(exact.unpack("three.zip", UnpackSettings{.max_unpacked_bytes = 2}));
    UnpackPlace over;
    EXPECT_EQ(over.unpack("three.zip", UnpackSettings{.max_unpacked_bytes = 1}).error(), too_large);
}

// The allowance is what may still be read: limit - written + 1. With 5 bytes left it is 6, at the
// limit it is 1, and past the limit it is 0. The extra byte tells an archive that ends exactly on
// the limit from one that goes on.
TEST(Unpack, ReadAllowanceArithmeticHoldsAtTheRealLimit) {
    EXPECT_EQ(kMaxUnpackedBytes, 68719476736u);
    EXPECT_EQ(kMaxArchiveEntries, 200000u);
    EXPECT_EQ(unpack_read_allowance(0, kMaxUnpackedBytes), kMaxUnpackedBytes + 1);
    EXPECT_EQ(unpack_read_allowance(kMaxUnpackedBytes - 5, kMaxUnpackedBytes), 6u);
    EXPECT_EQ(unpack_read_allowance(kMaxUnpackedBytes, kMaxUnpackedBytes), 1u);
    EXPECT_EQ(unpack_read_allowance(kMaxUnpackedBytes + 1, kMaxUnpackedBytes), 0u);
    const std::uint64_t most = ~std::uint64_t{0};
    EXPECT_EQ(unpack_read_allowance(0, most), most); // no wrap to zero
}

TEST(Unpack, ReportsTheFirstAndLastEntryAndAtMostOneEvery120ms) {
    std::chrono::steady_clock::time_point now{};
    // The clock reads now by reference and does not move it, so of three entries the second comes
    // too soon: 1 and 3 are sent, 2 is dropped.
    UnpackSettings still{.clock = [&] { return now; }};
    UnpackPlace quick;
    ASSERT_TRUE(quick.unpack("three.zip", still));
    EXPECT_EQ(quick.sink.reports(),
              (std::vector<InstallProgress>{{"tavelle-engine", InstallPhase::unpacking, 1, 3},
                                            {"tavelle-engine", InstallPhase::unpacking, 3, 3}}));

    // Each reading moves the clock 120 ms on, exactly the minimum gap, so all three entries are
    // reported.
    UnpackSettings slow{.clock = [&] { return now += 120ms; }};
    UnpackPlace paced;
    ASSERT_TRUE(paced.unpack("three.zip", slow));
    EXPECT_EQ(paced.sink.reports().size(), 3u);

    // Without entries there is neither a first nor a last one to report.
    UnpackPlace empty;
    ASSERT_TRUE(empty.unpack("empty.zip", still));
    EXPECT_TRUE(empty.sink.reports().empty());
}

TEST(Unpack, ReplacesAnEarlierCopyOfTheSameVersion) {
    UnpackPlace place;
    ASSERT_TRUE(create_folders(place.version / "old" / "deep"));
    ASSERT_TRUE(write_whole_file(place.version / "old" / "deep" / "a.txt", "old"));
    auto root = place.unpack("top_files.zip");
    ASSERT_TRUE(root) << root.error();
    // The old copy went aside whole; it stays there until the new copy is recorded.
    EXPECT_EQ(read_tree(place.product), (Tree{{".1.4.0.old-1/", ""},
                                              {".1.4.0.old-1/old/", ""},
                                              {".1.4.0.old-1/old/deep/", ""},
                                              {".1.4.0.old-1/old/deep/a.txt", "old"},
                                              {"1.4.0/", ""},
                                              {"1.4.0/app.txt", "app\n"}}));

    // A plain file under the version's name must give way just as a folder does.
    UnpackPlace file_in_the_way;
    ASSERT_TRUE(create_folders(file_in_the_way.product));
    ASSERT_TRUE(write_whole_file(file_in_the_way.version, "a file where the folder goes"));
    ASSERT_TRUE(file_in_the_way.unpack("top_files.zip"));
    EXPECT_EQ(read_tree(file_in_the_way.version), (Tree{{"app.txt", "app\n"}}));
}

TEST(Unpack, ReportsAFailedMoveIntoPlaceAndKeepsTheStagingFolder) {
    UnpackPlace place;
    // The target's parent folder does not exist, so unpacking succeeds and the rename alone fails.
    // The finished staging folder is kept, and the error kind is not_moved rather than
    // not_unpacked.
    const UnpackRequest request{"tavelle-engine", zip_fixture("top_files.zip"), place.staging,
                                place.product / "missing" / "1.4.0"};
    auto root = unpack_and_place(request, place.sink);
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error().kind, PlacingErrorKind::not_moved);
    // Windows reports a missing path as 2 or 3, Linux as 2.
    EXPECT_THAT(root.error().text, FullyMatches(".+ \\(os error (2|3)\\)"));
    EXPECT_EQ(read_tree(place.staging), (Tree{{"app.txt", "app\n"}}));
}

TEST(Unpack, PutsTheOldCopyBackWhenTheNewOneCannotTakeItsPlace) {
    UnpackPlace place;
    ASSERT_TRUE(create_folders(place.version / "bin"));
    ASSERT_TRUE(write_whole_file(place.version / "bin" / "app.exe", "old program"));
    ASSERT_TRUE(write_whole_file(place.version / "a.txt", "old"));
    // No staging folder: the old copy is moved aside, and then the rename into place fails.
    auto root = place_version_folder(place.staging, place.version);
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error().kind, PlacingErrorKind::not_moved);
    EXPECT_THAT(root.error().text, FullyMatches(".+ \\(os error (2|3)\\)"));
    // The listing holds no .old-1 folder: the old copy was renamed back whole, so a failed update
    // leaves the earlier version complete under its own name.
    EXPECT_EQ(read_tree(place.product), (Tree{{"1.4.0/", ""},
                                              {"1.4.0/a.txt", "old"},
                                              {"1.4.0/bin/", ""},
                                              {"1.4.0/bin/app.exe", "old program"}}));
}

TEST(Unpack, DescribesAFolderThatCannotBeListed) {
    velmora::testing::TempFolder temp;
    auto root = find_unpacked_root(temp / "missing");
    ASSERT_FALSE(root);
    EXPECT_THAT(root.error(), FullyMatches(".+ \\(os error (2|3)\\)"));
}

} // namespace
} // namespace velmora
