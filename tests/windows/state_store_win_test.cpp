// The state file while other programs hold it open, as a virus scanner or an indexer does.

#include "core/file_ops.h"
#include "core/state_store.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using velmora::testing::TempFolder;

HANDLE open_without_sharing(const fs::path& file, DWORD share) {
    return CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

State one_record(std::string version) {
    State state;
    state.put("tavelle-engine",
              InstallRecord{std::move(version), "C:\\apps\\tavelle-engine\\1", "e.exe", {}, 0});
    return state;
}

TEST(StateStoreWin, ASaveWaitsOutAReaderThatDoesNotShareDelete) {
    TempFolder temp;
    const fs::path file = temp / "state.json";
    ASSERT_TRUE(save_state(file, one_record("1")));
    HANDLE reader = open_without_sharing(file, FILE_SHARE_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread let_go([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        CloseHandle(reader);
    });
    auto saved = save_state(file, one_record("2"));
    let_go.join();
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(load_state(file), one_record("2"));
}

TEST(StateStoreWin, AFileHeldWithoutReadSharingIsNeitherReadAsEmptyNorReplaced) {
    TempFolder temp;
    const fs::path file = temp / "state.json";
    ASSERT_TRUE(save_state(file, one_record("1")));
    const std::string before = read_whole_file(file).value();
    HANDLE holder = open_without_sharing(file, 0);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    StateLock lock;
    bool changed = false;
    auto saved = lock.change(file, [&](State&) { return changed = true; });
    CloseHandle(holder);

    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("(os error 32)"), std::string::npos) << saved.error();
    EXPECT_FALSE(changed);
    EXPECT_EQ(read_whole_file(file), before);
}

} // namespace
} // namespace velmora
