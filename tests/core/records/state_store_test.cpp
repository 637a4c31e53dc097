/*
 * Checks the record of installed apps on its way from memory to disk and back: State keeps one
 * record per id, format_state and save_state write it as JSON, parse_state and load_state read it
 * again. load_state answers missing or malformed files with an empty State, while parse_state
 * gives the error and read_state_file the condition of the file. Saving goes through a temporary
 * name and sets a damaged file aside first. StateLock joins load, edit and save into one step,
 * which threads that change the same file depend on.
 */
#include "core/records/state_store.h"
#include "core/system/file_ops.h"
#include "tests/support/temp_folder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// ASSERT_TRUE only compiles in a function returning void, and on failure it leaves this helper,
// not the test that called it.
void write_file(const fs::path& path, std::string_view text) {
    ASSERT_TRUE(write_whole_file(path, text));
}

std::string read_file(const fs::path& path) {
    auto bytes = read_whole_file(path);
    return bytes ? *bytes : "<" + bytes.error() + ">";
}

// Everything but the version is fixed, so two of these records are equal exactly when their
// versions are.
InstallRecord record(std::string version) {
    return InstallRecord{std::move(version), "/data/apps/x/1", std::nullopt, {}, 0};
}

TEST(StateStore, FindPutAndTakeKeepOneRecordPerId) {
    State state;
    EXPECT_EQ(state.find("a"), nullptr);
    state.put("a", record("1"));
    state.put("a", record("2"));
    // Fatal on purpose: the next line dereferences the pointer.
    ASSERT_NE(state.find("a"), nullptr);
    EXPECT_EQ(state.find("a")->version, "2");
    // take removes the record and returns it, so a second take of the same id finds nothing.
    EXPECT_EQ(state.take("a"), record("2"));
    EXPECT_EQ(state.take("a"), std::nullopt);
    EXPECT_TRUE(state.installs.empty());
}

// The ids are put in as tavelle-zerith, gaming-hub, tavelle-engine and expected in sorted order,
// so the text does not depend on the order of installation.
TEST(StateStore, WritesTheExactLayoutInIdOrder) {
    State state;
    state.put("tavelle-zerith",
              InstallRecord{"2.0", "C:\\Data\\apps\\z\\2.0", std::nullopt, {}, 0});
    state.put("gaming-hub",
              InstallRecord{"1.4.0-beta+7",
                            "/home/a/apps/gaming-hub/1.4.0-beta+7",
                            "bin/Hub.exe",
                            {"--fast", "a \"q\"\t\x01/\xc3\xa9", "\b\f\n\r\\\x1f\x7f"},
                            18446744073709551615u});
    state.put("tavelle-engine", InstallRecord{"1", "/r", "E.exe", {}, 1700000000});
    // A raw string does not process escapes, so the bytes c3 a9 and 7f come from ordinary literals
    // set between its pieces; the compiler joins them all into one string.
    const std::string expected = R"({
  "installs": {
    "gaming-hub": {
      "version": "1.4.0-beta+7",
      "root": "/home/a/apps/gaming-hub/1.4.0-beta+7",
      "launch": "bin/Hub.exe",
      "launch_args": [
        "--fast",
        "a \"q\"\t\u0001/)"
                                 "\xc3\xa9"
                                 R"(",
        "\b\f\n\r\\\u001f)"
                                 "\x7f"
                                 R"("
      ],
      "installed_at": 18446744073709551615
    },
    "tavelle-engine": {
      "version": "1",
      "root": "/r",
      "launch": "E.exe",
      "launch_args": [],
      "installed_at": 1700000000
    },
    "tavelle-zerith": {
      "version": "2.0",
      "root": "C:\\Data\\apps\\z\\2.0",
      "launch": null,
      "launch_args": [],
      "installed_at": 0
    }
  }
})";
    EXPECT_EQ(format_state(state), expected);
    EXPECT_EQ(format_state(State{}), "{\n  \"installs\": {}\n}");

    TempFolder temp;
    // Neither folder exists yet, so save_state has to create both.
    const fs::path file = temp / "deeper" / "still" / "state.json";
    ASSERT_TRUE(save_state(file, state));
    EXPECT_EQ(read_file(file), expected);
    EXPECT_FALSE(fs::exists(temp / "deeper" / "still" / "state.json.tmp"));
    EXPECT_EQ(load_state(file), state);
}

// Launch, arguments and time may be left out, and unknown keys are ignored. A record may also be a
// list in the order version, root, launch, launch_args, installed_at, and the whole state a list
// holding the installs. When an id occurs twice, the last one wins.
TEST(StateStore, ReadsEveryAcceptedForm) {
    State one;
    one.put("p", InstallRecord{"1", "/r", std::nullopt, {}, 0});
    State later;
    later.put("p", InstallRecord{"2", "/s", "a.exe", {"x"}, 5});
    const struct {
        const char* text;
        State expected;
    } cases[] = {
        {"{}", State{}},
        {R"({"installs": {}, "other": [1, {"a": null}]})", State{}},
        {R"({"installs": {"p": {"version": "1", "root": "/r"}}})", one},
        {R"({"installs": {"p": {"version": "1", "root": "/r", "launch": null, "extra": 1}}})", one},
        {R"({"installs": {"p": ["1", "/r"]}})", one},
        {R"([{"p": ["1", "/r", null, [], 0]}])", one},
        {R"({"installs": {"p": ["1", "/r"], "p": ["2", "/s", "a.exe", ["x"], 5]}})", later},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_state(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().text();
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

// The limits of what the reader forgives: launch may be null but launch_args may not, version and
// root are required, the time must be a whole number from 0 up, and installs may not occur twice
// although an id inside it may.
TEST(StateStore, AnythingMalformedReadsAsEmpty) {
    // 126 nested lists; the checks at the end wrap them in further levels to land on the limit and
    // one past it.
    const std::string deep = std::string(126, '[') + std::string(126, ']');
    const char* damaged[] = {
        "{",
        "",
        R"({"installs": {"p": {"version": "1", "root": "/r", "launch_args": null}}})",
        R"({"installs": {"p": {"version": "1"}}})",
        R"({"installs": {"p": {"version": "1", "root": "/r", "installed_at": -1}}})",
        R"({"installs": {"p": {"version": "1", "root": "/r", "installed_at": 1.5}}})",
        R"({"installs": {}, "installs": {}})",
        R"({"installs": {}} x)",
        R"({"installs": {"p": ["1"]}})",
    };
    TempFolder temp;
    const fs::path file = temp / "state.json";
    for (const char* text : damaged) {
        write_file(file, text);
        EXPECT_EQ(load_state(file), State{}) << text;
    }
    // Not UTF-8, although the JSON is otherwise fine.
    write_file(file, "{\"installs\": {\"p\": {\"version\": \"1\", \"root\": \"/\xff\"}}}");
    EXPECT_EQ(load_state(file), State{});
    EXPECT_EQ(load_state(temp / "missing.json"), State{});
    EXPECT_EQ(load_state(temp.path()), State{}); // a folder

    // Nesting: the state object is level 1, installs level 2; 128 levels in all are fine.
    const std::string at_limit = R"({"installs": {}, "x": [)" + deep + "]}";
    EXPECT_TRUE(parse_state(at_limit));
    // One more list than above: the object, two lists and the 126 of deep make 129 levels.
    const std::string beyond = R"({"installs": {}, "x": [[)" + deep + "]]}";
    EXPECT_EQ(parse_state(beyond).error().description, "recursion limit exceeded");
}

// Setting aside never overwrites an earlier damaged file: with state.json.damaged taken, the new
// one goes to state.json.damaged.1.
TEST(StateStore, SetsADamagedFileAsideInsteadOfReplacingIt) {
    TempFolder temp;
    const fs::path file = temp / "state.json";
    State state;
    state.put("p", record("1"));

    // Cut off in the middle of a record, as an interrupted write would leave it.
    write_file(file, "{\"installs\": {\"p\": {\"version\": \"0.9\"");
    write_file(temp / "state.json.damaged", "older damage");
    ASSERT_TRUE(save_state(file, state));
    EXPECT_EQ(read_file(temp / "state.json.damaged"), "older damage");
    EXPECT_EQ(read_file(temp / "state.json.damaged.1"),
              "{\"installs\": {\"p\": {\"version\": \"0.9\"");
    EXPECT_EQ(load_state(file), state);

    // A sound file is simply replaced, and nothing more is set aside.
    state.put("q", record("2"));
    ASSERT_TRUE(save_state(file, state));
    EXPECT_EQ(load_state(file), state);
    EXPECT_FALSE(fs::exists(temp / "state.json.damaged.2"));
}

TEST(StateStore, AFailedSaveLeavesTheStateFileAlone) {
    TempFolder temp;
    const fs::path file = temp / "state.json";
    State state;
    state.put("p", record("1"));
    ASSERT_TRUE(save_state(file, state));
    const std::string before = read_file(file);

    // The temporary name is taken by a folder, so the new content cannot be written.
    fs::create_directory(temp / "state.json.tmp");
    // One record more than the file holds, so even a partial write would show when the file is
    // compared with its old text.
    State changed = state;
    changed.put("q", record("2"));
    const auto saved = save_state(file, changed);
    ASSERT_FALSE(saved);
    // Only the form of the error is checked, since the number depends on the platform.
    EXPECT_NE(saved.error().find("(os error "), std::string::npos) << saved.error();
    EXPECT_EQ(read_file(file), before);

    // A parent folder that cannot be created: a file stands where it should be.
    write_file(temp / "blocker", "");
    const auto blocked = save_state(temp / "blocker" / "state.json", state);
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().find("(os error "), std::string::npos) << blocked.error();
}

// Without the lock two threads could load the same content, and the later save would drop the
// record the earlier one had added.
TEST(StateStore, TheLockKeepsConcurrentChangesFromDroppingEachOther) {
    TempFolder temp;
    const fs::path file = temp / "state.json";
    StateLock lock;
    std::vector<std::thread> threads;
    threads.reserve(8);
    // i is captured by value because the loop goes on changing it while the threads run. The file
    // and the lock can be captured by reference, as they outlive the joins below.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round)
                ASSERT_TRUE(lock.change(file, [&](State& state) {
                    // Every thread and round has its own id, p0-0 to p7-4, so a lost change leaves
                    // fewer than 8 x 5 = 40 records.
                    state.put("p" + std::to_string(i) + "-" + std::to_string(round), record("1"));
                    return true;
                }));
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(load_state(file).installs.size(), 40u);
}

// A reader that opens the state file while it is being replaced must never make the save fail:
// on Windows it shares delete, and renames ride over a passing lock. Loads in the service also
// take the lock; this reader does not, as a virus scanner or an indexer would not.
TEST(StateStore, SavesNeverFailWhileAnotherThreadReadsTheFile) {
    TempFolder temp;
    const fs::path file = temp / "state.json";
    StateLock lock;
    // The file has to exist before the reader starts; otherwise an empty load could simply mean
    // that nothing had been saved yet.
    ASSERT_TRUE(lock.change(file, [](State& state) {
        state.put("first", record("0"));
        return true;
    }));
    std::atomic<bool> saving = true;
    std::atomic<int> empty_loads = 0;
    std::thread reader([&] {
        while (saving) {
            // This load takes no lock and so can meet a replacement halfway; the one below waits
            // its turn through the lock.
            if (load_state(file).installs.empty())
                ++empty_loads;
            if (lock.load(file).installs.empty())
                ++empty_loads;
        }
    });
    // Failures are collected instead of asserted in the loop: an early return would destroy the
    // reader thread while it is still joinable, which ends the whole program.
    std::vector<std::string> failures;
    for (int i = 1; i <= 1000; ++i) {
        auto saved = lock.change(file, [&](State& state) {
            state.put("first", record(std::to_string(i)));
            return true;
        });
        if (!saved)
            failures.push_back(saved.error());
    }
    // Has to come before the join, since the reader loops until it sees the flag cleared.
    saving = false;
    reader.join();
    EXPECT_EQ(failures.size(), 0u) << (failures.empty() ? "" : failures.front());
    EXPECT_EQ(empty_loads, 0); // a reader sees the old content or the new, never nothing
    EXPECT_EQ(load_state(file).find("first")->version, "1000");
}

// load_state gives an empty State for a missing file and for a damaged one; the condition is what
// separates the two.
TEST(StateStore, TellsMissingSoundAndDamagedFilesApart) {
    TempFolder temp;
    const fs::path file = temp / "state.json";
    EXPECT_EQ(read_state_file(file).condition, StateFileCondition::missing);
    // A missing parent folder counts as a missing file, not as an error.
    EXPECT_EQ(read_state_file(temp / "no-folder" / "state.json").condition,
              StateFileCondition::missing);
    write_file(file, "{\"installs\": {}}");
    // A file without any installs is still sound.
    EXPECT_EQ(read_state_file(file).condition, StateFileCondition::sound);
    write_file(file, "{\"installs\": ");
    EXPECT_EQ(read_state_file(file).condition, StateFileCondition::damaged);
    // Here the byte that is not UTF-8 sits in an id instead of a value.
    write_file(file, "{\"installs\": {\"\xff\": []}}");
    EXPECT_EQ(read_state_file(file).condition, StateFileCondition::damaged);
}

} // namespace
} // namespace velmora
