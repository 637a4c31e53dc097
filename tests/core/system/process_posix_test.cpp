// Starting programs on Linux, with a shell script as the child: it records where it ran, how it
// was started and its arguments, and exits with the code it is given.

#include "core/system/os_error.h"
#include "core/system/process.h"
#include "core/text/utf.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace velmora {
namespace {

using testing::TempFolder;

// Fields, each ended by NUL: $0, working folder, standard input, session id, own pid, arguments.
constexpr std::string_view kRecorder = R"sh(#!/bin/sh
out="$VELMORA_RECORD_FILE"
{
    printf '%s\0' "$0" "$(pwd -P)" "$(readlink /proc/$$/fd/0)" \
        "$(cut -d' ' -f6 /proc/$$/stat)" "$$"
    for argument in "$@"; do printf '%s\0' "$argument"; done
} >"$out.tmp" && mv "$out.tmp" "$out"
[ -n "$VELMORA_KILL_SELF" ] && kill -TERM $$
exit "${VELMORA_EXIT_CODE:-0}"
)sh";

struct Record {
    std::string program;
    std::filesystem::path working_folder;
    std::string standard_input;
    // True when the session id equals the child's pid, which holds for a process that leads a
    // session of its own.
    bool own_session = false;
    std::vector<std::string> arguments;
};

// The tests steer the script through environment variables the child inherits, because its
// arguments are themselves under test. The environment belongs to the whole process, so these
// tests must not run in parallel threads.
class ProcessPosix : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELMORA_RECORD_FILE", m_record.c_str(), 1);
        // Tests set these two without undoing it; left over, they would change how the next test's
        // child ends.
        unsetenv("VELMORA_EXIT_CODE");
        unsetenv("VELMORA_KILL_SELF");
    }

    std::filesystem::path write_recorder(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary and closes at the end of this statement. That matters because
        // Linux refuses to execute a file that is still open for writing.
        std::ofstream(path) << kRecorder;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // Waits for the child's record: programs left running are not waited for.
    Record read_record() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The script writes under another name and then renames, so once the record exists it is
        // complete.
        while (!std::filesystem::exists(m_record) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(m_record, std::ios::binary);
        std::vector<std::string> fields;
        // Every field ends in NUL, so an empty argument gives an empty field and the last NUL adds
        // no extra one: a, NUL, NUL reads as "a" and "".
        for (std::string field; std::getline(in, field, '\0');)
            fields.push_back(field);
        // Without this the next call would return at once with the old record.
        std::filesystem::remove(m_record);
        if (fields.size() < 5) {
            ADD_FAILURE() << "the child left no record";
            return {};
        }
        // The first five fields are fixed and the rest are arguments, so the size check above also
        // keeps begin() + 5 within the vector.
        return {fields[0], fields[1], fields[2], fields[3] == fields[4],
                std::vector<std::string>(fields.begin() + 5, fields.end())};
    }

    TempFolder m_temp;
    // Built from m_temp, so it must stay declared after it.
    std::filesystem::path m_record = m_temp / "record";
};

// Values that a shell, or joining and splitting the arguments again, would damage: the empty one
// would vanish, $HOME would expand, and the blank would cut one argument in two.
const std::vector<std::string> kTrickyArguments = {"two words",    "",           "quote\"inside",
                                                   "single'quote", "trailing\\", "ünï ✓",
                                                   "$HOME;&|*",    "line\nbreak"};

TEST_F(ProcessPosix, StartProgramLeavesTheProgramRunningOnItsOwn) {
    const auto program = write_recorder(m_temp / "app folder" / "app");
    ASSERT_EQ(start_program(program, kTrickyArguments, std::nullopt), Described<void>{});
    const Record record = read_record();
    EXPECT_EQ(record.program, program.string());
    EXPECT_EQ(record.arguments, kTrickyArguments);
    // With no folder given, the program starts in its own. The script reports pwd -P, which has
    // links resolved, so the expected folder must be canonical too.
    EXPECT_EQ(record.working_folder, std::filesystem::canonical(program.parent_path()));
    EXPECT_EQ(record.standard_input, "/dev/null");
    EXPECT_TRUE(record.own_session);

    const auto folder = m_temp / "elsewhere";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(start_program(program, {}, folder), Described<void>{});
    EXPECT_EQ(read_record().working_folder, std::filesystem::canonical(folder));

    EXPECT_EQ(start_program(program, {}, m_temp / "missing folder"), fail(describe_os_error(2)));

    // A relative program path means the same file whatever its working folder is.
    std::filesystem::current_path(m_temp.path());
    // Changing to "app folder" first and then looking up the same relative path would search for
    // app folder/app folder/app.
    ASSERT_EQ(start_program("app folder/app", {}, std::nullopt), Described<void>{});
    EXPECT_EQ(read_record().working_folder, std::filesystem::canonical(program.parent_path()));
}

TEST_F(ProcessPosix, RunSetupWaitsAndReturnsTheExitCode) {
    const auto package = write_recorder(m_temp / "downloads" / "setup-1.0.exe");
    setenv("VELMORA_EXIT_CODE", "7", 1);
    EXPECT_EQ(run_setup(package), Described<ExitOutcome>(ExitOutcome{7}));
    const Record record = read_record();
    EXPECT_EQ(record.program, package.string());
    EXPECT_TRUE(record.arguments.empty());
    EXPECT_EQ(record.working_folder, std::filesystem::canonical(package.parent_path()));
    EXPECT_FALSE(record.own_session); // a setup stays with the launcher

    setenv("VELMORA_KILL_SELF", "1", 1);
    // The script ends itself with SIGTERM (15) before reaching its exit line, so the 7 set above
    // plays no part. A death by signal is reported as 128 plus its number, here 143, as shells do.
    EXPECT_EQ(run_setup(package), Described<ExitOutcome>(ExitOutcome{128 + 15}));
}

TEST_F(ProcessPosix, RunSetupHandsMsiPackagesToMsiexec) {
    // A stand-in msiexec found through PATH.
    const auto tools = m_temp / "tools";
    write_recorder(tools / "msiexec");
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (tools.string() + ":" + old_path).c_str(), 1);
    // Only the last extension decides, in any letter case: setup.1.0.Msi counts, setup.msi.exe
    // does not, and .msi alone is a name without an extension. The packages are recorder scripts
    // too, so either route leaves a record.
    const struct {
        std::string_view name;
        bool through_msiexec;
    } cases[] = {
        {"Setup.msi", true}, {"SETUP.MSI", true},   {"setup.1.0.Msi", true},
        {".msi", false},     {"setup.msix", false}, {"setup.msi.exe", false},
    };
    for (const auto& c : cases) {
        const auto package = write_recorder(m_temp / "downloads" / c.name);
        ASSERT_EQ(run_setup(package), Described<ExitOutcome>(ExitOutcome{0})) << c.name;
        const Record record = read_record();
        if (c.through_msiexec) {
            EXPECT_EQ(record.program, tools / "msiexec") << c.name;
            EXPECT_EQ(record.arguments, (std::vector<std::string>{"/i", package.string()}));
        } else {
            EXPECT_EQ(record.program, package.string()) << c.name;
        }
    }
    setenv("PATH", old_path.c_str(), 1);
}

TEST_F(ProcessPosix, OpensFoldersAndAddressesThroughXdgOpen) {
    const auto tools = m_temp / "tools";
    write_recorder(tools / "xdg-open");
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (tools.string() + ":" + old_path).c_str(), 1);

    // The blank and the apostrophe must arrive inside a single argument, with no quoting added.
    const auto folder = m_temp / "Ann's games";
    ASSERT_EQ(open_folder(folder), Described<void>{});
    Record record = read_record();
    EXPECT_EQ(record.arguments, std::vector<std::string>{folder.string()});
    EXPECT_TRUE(record.own_session);

    ASSERT_EQ(open_https_address("https://velmora.example/news"), Described<void>{});
    EXPECT_EQ(read_record().arguments, std::vector<std::string>{"https://velmora.example/news"});
    setenv("PATH", old_path.c_str(), 1);
}

TEST_F(ProcessPosix, XdgOpenFailuresReachTheCallerAsSentences) {
    const auto tools = m_temp / "tools";
    write_recorder(tools / "xdg-open");
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (tools.string() + ":" + old_path).c_str(), 1);
    // Both functions have to wait for xdg-open to end, as its exit status picks the sentence; 1
    // gets the general one.
    const struct {
        const char* exit_code;
        const char* text;
    } cases[] = {
        {"2", "It does not exist (xdg-open exit status 2)"},
        {"3", "No program is set up to open it (xdg-open exit status 3)"},
        {"4", "The program set up to open it failed (xdg-open exit status 4)"},
        {"1", "It could not be opened (xdg-open exit status 1)"},
    };
    for (const auto& c : cases) {
        setenv("VELMORA_EXIT_CODE", c.exit_code, 1);
        EXPECT_EQ(open_folder(m_temp.path()), fail(std::string(c.text))) << c.exit_code;
        EXPECT_EQ(open_https_address("https://velmora.example/news"), fail(std::string(c.text)))
            << c.exit_code;
    }

    // Without xdg-open at all.
    const auto empty = m_temp / "empty";
    // A PATH with only an empty folder hides xdg-open even on a machine that has it.
    std::filesystem::create_directories(empty);
    setenv("PATH", empty.c_str(), 1);
    const auto missing =
        fail(std::string("Nothing can open it: xdg-open is not installed (the xdg-utils package)"));
    EXPECT_EQ(open_folder(m_temp.path()), missing);
    EXPECT_EQ(open_https_address("https://velmora.example/news"), missing);
    setenv("PATH", old_path.c_str(), 1);
}

TEST(ProcessPosixWithoutWindows, HasNoSettingsPageAndNoElevation) {
    EXPECT_EQ(open_app_settings(), fail(std::string(kNoAppSettingsPage)));
    // The program would run and succeed if started, so the error can only come from the refusal to
    // elevate.
    EXPECT_EQ(start_elevated("/bin/true", {}, std::nullopt, ElevatedWait::until_started),
              fail(std::string(kNoElevatedStart)));
}

} // namespace
} // namespace velmora
