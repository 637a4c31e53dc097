// A state file that cannot be read for a moment: a link that loops stands in for the file while
// the change loads, and the real file comes back before the save.

#include "core/records/state_store.h"
#include "core/system/file_ops.h"
#include "tests/support/regex_matcher.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using velmora::testing::FullyMatches;
using velmora::testing::TempFolder;

TEST(StateStorePosix, AFileThatCouldNotBeReadIsNeverReplaced) {
    TempFolder temp;
    const fs::path file = temp / "state.json";
    State state;
    state.put("gaming-hub", InstallRecord{"1", "/data/apps/gaming-hub/1", std::nullopt, {}, 0});
    state.put("tavelle-engine", InstallRecord{"2", "/data/apps/tavelle-engine/2", "e", {}, 0});
    ASSERT_TRUE(save_state(file, state));
    const std::string before = read_whole_file(file).value();

    ASSERT_TRUE(rename_path(file, temp / "real.json"));
    fs::create_symlink("state.json", file); // reading it fails with ELOOP
    auto bring_back = [&] {
        if (fs::is_symlink(file)) {
            fs::remove(file);
            ASSERT_TRUE(rename_path(temp / "real.json", file));
        }
    };
    StateLock lock;
    bool changed = false;
    auto saved = lock.change(file, [&](State& loaded) {
        bring_back(); // readable again for the save, as a scanner lets go of it
        changed = true;
        loaded.put("tavelle-zerith",
                   InstallRecord{"3", "/data/apps/tavelle-zerith/3", std::nullopt, {}, 0});
        return true;
    });
    bring_back();
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved.error(), FullyMatches(".+ \\(os error 40\\)"));
    EXPECT_FALSE(changed);
    EXPECT_EQ(read_whole_file(file), before);
    EXPECT_FALSE(fs::exists(temp / "state.json.damaged"));

    // A plain save over an unreadable file fails the same way.
    ASSERT_TRUE(rename_path(file, temp / "real.json"));
    fs::create_symlink("state.json", file);
    EXPECT_FALSE(save_state(file, State{}));
    bring_back();
    EXPECT_EQ(read_whole_file(file), before);
}

} // namespace
} // namespace velmora
