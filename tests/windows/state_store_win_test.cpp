// The state file while other programs hold it open, as a virus scanner or an indexer does.

#include "core/records/state_store.h"
#include "core/system/file_ops.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/under_wine.h"

#include <atomic>
#include <chrono>
#include <cstdio>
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

// Another program reading the state file in a tight loop, sharing delete as careful readers do.
// Windows 10 and later replace the file under it at every save. Wine turns the POSIX rename down
// and its plain rename fails while the file is open, so there some saves fail after their
// retries: there the test checks only that every save leaves one whole state, never a broken one.
TEST(StateStoreWin, SavesGoThroughAReaderThatSharesDeleteInATightLoop) {
    TempFolder temp;
    const fs::path file = temp / "state.json";
    ASSERT_TRUE(save_state(file, one_record("0")));
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        while (!stop) {
            HANDLE open_file =
                open_without_sharing(file, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
            if (open_file == INVALID_HANDLE_VALUE)
                continue;
            char buffer[256];
            DWORD got = 0;
            (void)ReadFile(open_file, buffer, sizeof buffer, &got, nullptr);
            CloseHandle(open_file);
            ++reads;
        }
    });
    while (reads == 0)
        std::this_thread::yield();

    constexpr int kSaves = 30;
    int failed = 0;
    std::string a_failure;
    std::string on_disk = "0";
    for (int save = 1; save <= kSaves; ++save) {
        auto saved = save_state(file, one_record(std::to_string(save)));
        if (saved) {
            on_disk = std::to_string(save);
        } else {
            ++failed;
            a_failure = saved.error();
        }
        EXPECT_EQ(load_state(file), one_record(on_disk)) << "after save " << save;
    }
    stop = true;
    reader.join();

    if (velmora::testing::under_wine())
        std::printf("under Wine %d of %d saves failed beside the reader (%s)\n", failed, kSaves,
                    a_failure.c_str());
    else
        EXPECT_EQ(failed, 0) << a_failure;
}

} // namespace
} // namespace velmora
