// The record of the highest signed release versions accepted, per bucket folder: what it
// refuses, what it records, and how it recovers from a damaged file.

#include "core/records/seen_versions.h"
#include "core/system/file_ops.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A failed read comes back as its error in angle brackets, so a missing file shows in a failed
// comparison as readable text.
std::string contents(const fs::path& path) {
    auto bytes = read_whole_file(path);
    return bytes ? *bytes : "<" + bytes.error() + ">";
}

TEST(SeenVersions, RefusesOlderVersionsAndRecordsNewerOnes) {
    struct Case {
        const char* what;
        std::optional<std::string> before; // the file's text; nullopt: no file
        const char* folder;
        const char* version;
        // What admit hands back: the recorded version that bars this one, or nullopt when the
        // version is let through.
        std::optional<std::string> refused_for;
        std::string after;
    };
    const std::string two = "{\n  \"pc-module\": \"2.0.0\"\n}";
    // Rows that refuse a version or repeat the recorded one expect the text unchanged. The
    // handwritten row shows it best: 2.9 is older than 3, and the compact JSON is not reformatted.
    const Case cases[] = {
        {"the first release of a fresh launcher", std::nullopt, "pc-module", "2.0.0", std::nullopt,
         two},
        {"an older release", two, "pc-module", "1.9.9", "2.0.0", two},
        {"older by a pre-release", two, "pc-module", "2.0.0-rc.1", "2.0.0", two},
        {"the same release again", two, "pc-module", "2.0.0", std::nullopt, two},
        {"a newer release", two, "pc-module", "2.0.10", std::nullopt,
         "{\n  \"pc-module\": \"2.0.10\"\n}"},
        {"another folder starts its own record", two, "launcher", "0.1.0", std::nullopt,
         "{\n  \"launcher\": \"0.1.0\",\n  \"pc-module\": \"2.0.0\"\n}"},
        {"a file written by hand", R"({"pc-module":"3"})", "pc-module", "2.9", "3",
         R"({"pc-module":"3"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path file = folder / "data" / "seen_versions.json";
        // Without earlier text not even the data folder exists, so the first row also checks that
        // admit creates it.
        if (c.before) {
            ASSERT_TRUE(create_folders(file.parent_path()));
            ASSERT_TRUE(write_whole_file(file, *c.before));
        }
        SeenVersionsLock lock;
        EXPECT_EQ(lock.admit(file, c.folder, c.version), c.refused_for);
        EXPECT_EQ(contents(file), c.after);
        // concat adds to the name without a separator, giving seen_versions.json.tmp. It must be
        // absent after a refusal as well as after a write.
        EXPECT_FALSE(fs::exists(fs::path(file).concat(".tmp")));
    }
}

// Four kinds of damage: JSON cut short, a byte that is not UTF-8, a version given as a number, and
// a list where an object belongs. In each case the version is admitted as if there were no record
// yet.
TEST(SeenVersions, ADamagedFileIsSetAsideAndTheRecordStartsAfresh) {
    for (const std::string& damaged :
         {std::string("{\"pc-module\": "), std::string("{\"pc-module\": \"9\xFF\"}"),
          std::string("{\"pc-module\": 9}"), std::string("[]")}) {
        SCOPED_TRACE(damaged);
        TempFolder folder;
        const fs::path file = folder / "seen_versions.json";
        ASSERT_TRUE(write_whole_file(file, damaged));
        SeenVersionsLock lock;
        EXPECT_EQ(lock.admit(file, "pc-module", "1.0.0"), std::nullopt);
        EXPECT_EQ(contents(file), "{\n  \"pc-module\": \"1.0.0\"\n}");
        EXPECT_EQ(contents(folder / "seen_versions.json.damaged"), damaged);
        // From then on the fresh record holds.
        EXPECT_EQ(lock.admit(file, "pc-module", "0.9.0"), "1.0.0");
    }
}

TEST(SeenVersions, AFileThatCannotBeWrittenDoesNotStopTheRelease) {
    TempFolder folder;
    // A file where the record's folder should be: nothing can be written there.
    ASSERT_TRUE(write_whole_file(folder / "data", "a file"));
    SeenVersionsLock lock;
    // The result is the same nullopt as after a recorded release, so a caller cannot tell from it
    // that nothing was written.
    EXPECT_EQ(lock.admit(folder / "data" / "seen_versions.json", "pc-module", "1.0.0"),
              std::nullopt);
    EXPECT_EQ(contents(folder / "data"), "a file");
}

} // namespace
} // namespace velmora
