/*
 * Runs the Zip reader over fixture archives, from well-formed ones made by several tools to
 * damaged and misleading ones. The tests share one path: open a source, read the archive's
 * directory from it, list the entries, then stream each entry's data. Each step can refuse with a
 * reason, and the helpers carry the first refusal to the test as plain text. Damage in the data
 * shows up only when an entry is read, so listing alone is not enough to check an archive.
 */
#include "core/placing/enclosed_name.h"
#include "core/zip/zip_archive.h"
#include "core/zip/zip_entry_stream.h"
#include "core/zip/zip_names.h"
#include "tests/support/zip_fixtures.h"

#include <gtest/gtest.h>
#include <set>

namespace velmora {
namespace {

using velmora::testing::read_tree;
using velmora::testing::zip_fixture;

// Collects the whole content of one entry in memory. Any error on the way drops what was read so
// far, so a caller gets either complete content or a reason, never a part.
ZipResult<std::string> read_entry(const ZipArchive& archive, const ZipEntry& entry) {
    auto stream = ZipEntryStream::open(archive, entry);
    if (!stream)
        return std::unexpected(stream.error());
    std::string content;
    char buffer[4096];
    // A read may return fewer bytes than the buffer holds, so only the count it reports is
    // appended. Zero marks the end of the data. The loop has to reach it, since a checksum can be
    // judged only after the last byte.
    for (;;) {
        auto got = stream->read(buffer);
        if (!got)
            return std::unexpected(got.error());
        if (*got == 0)
            return content;
        content.append(buffer, *got);
    }
}

// The first refusal met while reading the archive and every entry's data; "" when none.
std::string first_refusal(const std::string& fixture) {
    // Declared before the archive and so destroyed after it, which keeps the source open while
    // entries are read. The prefix on an open failure keeps a missing fixture from passing for one
    // of the expected reasons.
    auto file = ArchiveFile::open(zip_fixture(fixture));
    if (!file)
        return "cannot open the fixture: " + file.error();
    auto archive = ZipArchive::read(*file);
    if (!archive)
        return archive.error().text;
    auto entries = list_zip_entries(*archive);
    if (!entries)
        return entries.error().text;
    // Entries are read in listed order and the first bad one ends the search, so a fixture with
    // several faults reports only the earliest.
    for (const ZipEntry& entry : *entries)
        if (auto content = read_entry(*archive, entry); !content)
            return content.error().text;
    return "";
}

TEST(ZipReader, RefusesDamagedAndUnsupportedArchivesWithTheirReasons) {
    // The reasons are compared in full, so rewording a message in the reader means changing it
    // here too. The last row expects "", which shows that the helper can get through a good
    // archive without reporting anything.
    const struct {
        const char* fixture;
        const char* reason;
    } cases[] = {
        {"short_21.bin", "invalid Zip archive: Invalid zip header"},
        {"not_zip.bin", "invalid Zip archive: Could not find central directory end"},
        {"multi_disk.zip",
         "unsupported Zip archive: Support for multi-disk files is not implemented"},
        {"zip64_locator_nowhere.zip",
         "invalid Zip archive: Could not find ZIP64 central directory end"},
        {"zip64_no_room.zip",
         "invalid Zip archive: File cannot contain ZIP64 central directory end"},
        // Locators outside the central directory, before an end record that does not defer.
        {"locator_alone.zip",
         "invalid Zip archive: File cannot contain ZIP64 central directory end"},
        {"locator_after_junk_to_start.zip",
         "invalid Zip archive: Could not find ZIP64 central directory end"},
        {"locator_after_junk_beyond.zip",
         "invalid Zip archive: Could not find ZIP64 central directory end"},
        {"locator_to_start_past_stray_record.zip",
         "invalid Zip archive: Could not find ZIP64 central directory end"},
        {"locator_before_appended_bytes.zip",
         "invalid Zip archive: Could not find ZIP64 central directory end"},
        {"truncated_cd.zip", "invalid Zip archive: Invalid central directory size or offset"},
        {"short_cd_size.zip", "invalid Zip archive: Invalid Central Directory header"},
        {"header_too_large.zip", "invalid Zip archive: Archive header is too large"},
        {"aes_no_field.zip", "invalid Zip archive: AES encryption without AES extra data field"},
        {"aes.zip", "unsupported Zip archive: Password required to decrypt file"},
        {"encrypted.zip", "unsupported Zip archive: Password required to decrypt file"},
        {"bad_local_header.zip", "invalid Zip archive: Invalid local file header"},
        {"local_header_outside.zip", "invalid Zip archive: Invalid local file header"},
        {"bzip2.zip", "unsupported Zip archive: Compression method not supported"},
        {"bad_crc.zip", "Invalid checksum"},
        {"truncated_data.zip", "Invalid checksum"},
        {"corrupt_deflate.zip", "Corrupt deflate stream"},
        {"three.zip", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_refusal(c.fixture), c.reason) << c.fixture;
}

// Compares the files in each archive with the same tree on disk, by name and content. Directory
// entries are left out of the comparison, but their names still have to pass the check on enclosed
// names.
TEST(ZipReader, ReadsArchivesMadeByOtherTools) {
    const auto tree = read_tree(zip_fixture("tree"));
    for (const char* fixture : {"infozip.zip", "infozip_zip64.zip", "bsdtar.zip", "7z.zip",
                                "python.zip", "python_zip64.zip"}) {
        // Adds the fixture's name to every failure inside the loop body, which would otherwise not
        // say which archive it was.
        SCOPED_TRACE(fixture);
        auto file = ArchiveFile::open(zip_fixture(fixture));
        ASSERT_TRUE(file) << file.error();
        auto archive = ZipArchive::read(*file);
        ASSERT_TRUE(archive) << archive.error().text;
        auto entries = list_zip_entries(*archive);
        ASSERT_TRUE(entries) << entries.error().text;
        std::map<std::string, std::string> files;
        for (const ZipEntry& entry : *entries) {
            // Checked before directories are skipped, so an entry name that this function rejects
            // fails the test whatever kind of entry it is.
            const auto components = enclosed_name_components(entry.name);
            ASSERT_TRUE(components) << entry.name;
            if (entry.name.ends_with('/'))
                continue;
            // Joins the components with single slashes, so docs and a.txt give docs/a.txt, the
            // form in which the tree's names are looked up below.
            std::string name;
            for (const auto& component : *components)
                name += (name.empty() ? "" : "/") + component;
            auto content = read_entry(*archive, entry);
            ASSERT_TRUE(content) << entry.name << ": " << content.error().text;
            files[name] = *content;
        }
        for (const auto& [name, content] : tree) {
            if (name.ends_with('/'))
                continue;
            // Info-ZIP here stores UTF-8 names without the UTF-8 flag, so they read as code
            // page 437, as every reader that follows the format sees them.
            const std::string stored =
                std::string_view(fixture).starts_with("infozip") ? cp437_to_utf8(name) : name;
            // Uses EXPECT_TRUE on a comparison so that a mismatch prints the file's name and not
            // both contents.
            EXPECT_TRUE(files[stored] == content) << name;
        }
        // The loop above looks up only names from the tree, so an extra file in the archive would
        // go unnoticed without this count.
        EXPECT_EQ(files.size(), 5u);
    }
}

// The classic end record holds the entry count in 16 bits, at most 65535, so 70000 entries can be
// counted only through the ZIP64 record. Entry names carry their own index, which lets three
// samples show that the order of the directory is kept.
TEST(ZipReader, ListsManyEntriesInDirectoryOrderThroughZip64) {
    auto file = ArchiveFile::open(zip_fixture("python_70000.zip"));
    ASSERT_TRUE(file);
    auto archive = ZipArchive::read(*file);
    ASSERT_TRUE(archive) << archive.error().text;
    EXPECT_EQ(archive->entry_count(), 70000u);
    auto entries = list_zip_entries(*archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 70000u);
    EXPECT_EQ(entries->front().name, "e/00000");
    EXPECT_EQ((*entries)[12345].name, "e/12345");
    EXPECT_EQ(entries->back().name, "e/69999");

    // Only the count is checked for this larger archive; its entries are not listed.
    auto more = ArchiveFile::open(zip_fixture("entries_200001.zip"));
    ASSERT_TRUE(more);
    auto large = ZipArchive::read(*more);
    ASSERT_TRUE(large) << large.error().text;
    EXPECT_EQ(large->entry_count(), 200001u);
}

// Every entry of a fixture by name with its content, or the first refusal.
std::expected<std::map<std::string, std::string>, std::string>
read_all_entries(const std::string& fixture) {
    // Opening reports a plain string while the later steps report an error with a text field; all
    // are brought to a plain string here.
    auto file = ArchiveFile::open(zip_fixture(fixture));
    if (!file)
        return std::unexpected(file.error());
    auto archive = ZipArchive::read(*file);
    if (!archive)
        return std::unexpected(archive.error().text);
    auto entries = list_zip_entries(*archive);
    if (!entries)
        return std::unexpected(entries.error().text);
    std::map<std::string, std::string> files;
    for (const ZipEntry& entry : *entries) {
        auto content = read_entry(*archive, entry);
        if (!content)
            return std::unexpected(content.error().text);
        // Keyed by the entry's name as decoded, without splitting it into components. If a name
        // occurred twice, the later content would replace the earlier.
        files[entry.name] = *content;
    }
    return files;
}

TEST(ZipReader, FollowsZip64RecordsOnlyWhenTheArchiveUsesThem) {
    using namespace std::string_literals;
    // The name with \0 bytes needs the s suffix, because as a plain literal it would end at the
    // first zero. It goes through cp437_to_utf8 because the reader decodes names not marked as
    // UTF-8 that way.
    const struct {
        const char* fixture;
        std::map<std::string, std::string> files;
    } cases[] = {
        // The bytes before the end record spell a locator only by chance, inside the last name.
        {"locator_in_name_text.zip",
         {{"a.txt", "one\n"}, {"docs/PK\x06\x07-releasenotes.md", "two\n"}}},
        {"locator_in_name_nowhere.zip",
         {{"a.txt", "one\n"},
          {cp437_to_utf8("docs/PK\x06\x07\0\0\0\0\x05\0\0\0\0\0\0\0\x01\0\0\0"s), "two\n"}}},
        // ZIP64 records that the end record repeats instead of deferring to.
        {"zip64_not_saturated.zip", {{"a.txt", "one\n"}, {"b.txt", "two\n"}}},
        // A locator and an end record quoted in the archive comment, after the real end record.
        {"locator_in_comment_at_end.zip", {{"a.txt", "one\n"}, {"b.txt", "two\n"}}},
        {"locator_in_comment_mid_text.zip", {{"a.txt", "one\n"}, {"b.txt", "two\n"}}},
        {"locator_in_comment_deferring.zip", {{"a.txt", "one\n"}, {"b.txt", "two\n"}}},
    };
    for (const auto& c : cases) {
        const auto files = read_all_entries(c.fixture);
        ASSERT_TRUE(files) << c.fixture << ": " << files.error();
        // Comparing whole maps also catches extra entries, such as ones found by following a false
        // locator.
        EXPECT_EQ(*files, c.files) << c.fixture;
    }

    // An end record that defers to ZIP64 is held to it: a locator leading nowhere is refused
    // (see the refusals above), a real record gives sizes beyond 32 bits.
    auto file = ArchiveFile::open(zip_fixture("zip64_huge_entry.zip"));
    ASSERT_TRUE(file);
    auto archive = ZipArchive::read(*file);
    ASSERT_TRUE(archive) << archive.error().text;
    auto entries = list_zip_entries(*archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    // 5 << 30 is 5368709120, above the 32-bit limit of 4294967295, so this size can have come only
    // from a ZIP64 field. The 64-bit type is needed for the shift, which would overflow an int.
    // The data itself is not read.
    EXPECT_EQ(entries->front().uncompressed_size, std::uint64_t{5} << 30);
}

TEST(ZipReader, DecodesNamesAsCodePage437UnlessMarkedUtf8) {
    auto file = ArchiveFile::open(zip_fixture("names.zip"));
    ASSERT_TRUE(file);
    auto archive = ZipArchive::read(*file);
    ASSERT_TRUE(archive);
    auto entries = list_zip_entries(*archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].name, "caf\xC3\xA9 \xC2\xA3.txt");  // café £.txt
    EXPECT_EQ((*entries)[1].name, "z\xC3\xB6\xE2\x82\xAC.txt"); // zö€.txt
    // The literal is split because the e after \xB1 is a hex digit and would become part of the
    // escape.
    EXPECT_EQ((*entries)[2].name, "\xC3\xB1"
                                  "ew.txt"); // ñew.txt
    EXPECT_EQ((*entries)[3].name, "kept.txt");
    // Bytes below 0x80 pass unchanged, even control characters, for which code page 437 also has
    // pictures. B0 becomes the shade block U+2591 and FF the no-break space U+00A0.
    EXPECT_EQ(cp437_to_utf8("\x01\x7F\xB0\xFF"), "\x01\x7F\xE2\x96\x91\xC2\xA0");
    // With the UTF-8 mark set, a malformed byte becomes U+FFFD instead of making the name fail.
    EXPECT_EQ(decode_entry_name("bad \xFF", true), "bad \xEF\xBF\xBD");
}

TEST(ZipReader, ReadsFromMemoryAsFromAFile) {
    const auto bytes = read_whole_file(zip_fixture("three.zip"));
    ASSERT_TRUE(bytes);
    MemoryZipSource source(*bytes);
    auto archive = ZipArchive::read(source);
    ASSERT_TRUE(archive);
    auto entries = list_zip_entries(*archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    // A result that holds an error compares unequal to any value, so this checks success and
    // content together.
    EXPECT_EQ(read_entry(*archive, (*entries)[2]), "c");

    // Cut anywhere, the archive is refused cleanly, never read past its end.
    for (std::size_t length = 0; length < bytes->size(); ++length) {
        MemoryZipSource cut(std::string_view(*bytes).substr(0, length));
        EXPECT_FALSE(ZipArchive::read(cut)) << length;
    }
}

TEST(ZipReader, FailsToOpenAMissingFileWithTheSystemsDescription) {
    auto file = ArchiveFile::open(zip_fixture("no-such.zip"));
    ASSERT_FALSE(file);
    // Error 2 is the system's code for a missing file. Only the ending is checked, since the
    // wording before it comes from the system and can differ.
    EXPECT_TRUE(file.error().ends_with("(os error 2)")) << file.error();
}

} // namespace
} // namespace velmora
