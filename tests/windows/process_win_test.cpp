// Starting programs on Windows with a recording child program (child_recorder.cpp). Stand-ins
// named msiexec.exe and powershell.exe lie beside this test program: a bare name is looked up in
// the launcher's own folder first, and Wine has no working PowerShell.

#include "core/system/os_error.h"
#include "core/system/process.h"
#include "core/text/utf.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/under_wine.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace velmora {
namespace {

using testing::TempFolder;

std::filesystem::path own_folder() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
}

struct Record {
    std::string program;
    std::filesystem::path working_folder;
    DWORD standard_input_type = 0;
    std::string probe; // whether VELMORA_PROBE_HANDLE was open in the child
    std::vector<std::string> arguments;
};

class ProcessWin : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableW(L"VELMORA_RECORD_FILE", m_record.c_str());
        SetEnvironmentVariableW(L"VELMORA_EXIT_CODE", nullptr);
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"VELMORA_RECORD_FILE", nullptr);
        SetEnvironmentVariableW(L"VELMORA_PROBE_HANDLE", nullptr);
    }

    // A copy of the recording child at `path`.
    std::filesystem::path child_at(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(own_folder() / L"velmora_child_recorder.exe", path,
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    // The child renames its record into place whole, yet under Wine the new name can show a
    // moment before the file opens for reading (the rename still holds it), so a read that finds
    // no whole record is tried again until the deadline.
    Record read_record() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::vector<std::string> fields = record_fields();
        while (fields.size() < 4 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            fields = record_fields();
        }
        // Removed before the next child writes one, so no read can find an earlier record.
        std::error_code failure;
        for (;;) {
            std::filesystem::remove(m_record, failure);
            if (!failure || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_FALSE(failure) << "the record could not be removed: " << failure.message();
        if (fields.size() < 4) {
            ADD_FAILURE() << "the child left no record";
            return {};
        }
        return {fields[0], path_from_utf8(fields[1]), static_cast<DWORD>(std::stoul(fields[2])),
                fields[3], std::vector<std::string>(fields.begin() + 4, fields.end())};
    }

    std::vector<std::string> record_fields() const {
        std::ifstream in(m_record, std::ios::binary);
        std::vector<std::string> fields;
        for (std::string field; std::getline(in, field, '\0');)
            fields.push_back(field);
        return fields;
    }

    TempFolder m_temp;
    std::filesystem::path m_record = m_temp / L"record";
};

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

const std::vector<std::string> kTrickyArguments = {
    "two words", "",           "quote\"inside", "trailing\\", "C:\\my folder\\", "a\\\\\"b",
    "tab\there", "ünï ✓ 漢字", "%PATH% ;&|^",   "\"",         "\\\"\\"};

TEST_F(ProcessWin, StartProgramPassesEveryArgumentIntact) {
    const auto program = child_at(m_temp / L"Игры Ann's" / L"app.exe");
    ASSERT_EQ(start_program(program, kTrickyArguments, std::nullopt), Described<void>{});
    const Record record = read_record();
    EXPECT_EQ(record.arguments, kTrickyArguments);
    EXPECT_TRUE(same_folder(record.working_folder, program.parent_path()));
    EXPECT_EQ(record.standard_input_type, static_cast<DWORD>(FILE_TYPE_CHAR)); // the NUL device

    const auto folder = m_temp / L"elsewhere";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(start_program(program, {}, folder), Described<void>{});
    const Record second = read_record();
    EXPECT_TRUE(second.arguments.empty());
    EXPECT_TRUE(same_folder(second.working_folder, folder));

    // ERROR_DIRECTORY: the working folder is missing.
    EXPECT_EQ(start_program(program, {}, m_temp / L"missing"), fail(describe_os_error(267)));
}

TEST_F(ProcessWin, StartsAProgramWhosePathIsBeyondMaxPath) {
    // Wine 8's CreateProcessW starts no program whose path is beyond MAX_PATH, in any form:
    // tried with the long and the plain path, with and without a working folder, and with the
    // program named only on the command line; all fail (file or path not found), the same calls
    // at 243 characters all succeed. On Windows the case runs.
    if (testing::under_wine())
        GTEST_SKIP() << "Wine cannot start a program beyond MAX_PATH";
    std::filesystem::path folder = m_temp.path();
    while (folder.native().size() <= 300)
        folder /= L"a-rather-long-folder-name-0123456789";
    const auto program = child_at(folder / L"app.exe");
    const std::vector<std::string> arguments = {"deep"};
    ASSERT_EQ(start_program(program, arguments, std::nullopt), Described<void>{});
    const Record record = read_record();
    EXPECT_EQ(record.arguments, arguments);
    // The child may see its folder in the long form; the folder is the same either way.
    std::wstring seen = record.working_folder.native();
    while (!seen.empty() && seen.back() == L'\\')
        seen.pop_back();
    EXPECT_TRUE(seen.ends_with(folder.native().substr(folder.native().size() - 120)))
        << path_to_utf8(record.working_folder);
}

TEST_F(ProcessWin, RunSetupWaitsAndReturnsTheExitCode) {
    const auto package = child_at(m_temp / L"downloads" / L"setup 1.0.exe");
    for (const std::uint32_t code : {0u, 7u, 3221225477u}) {
        SetEnvironmentVariableW(L"VELMORA_EXIT_CODE", std::to_wstring(code).c_str());
        EXPECT_EQ(run_setup(package), Described<ExitOutcome>(ExitOutcome{code}));
        const Record record = read_record();
        EXPECT_TRUE(record.arguments.empty());
        EXPECT_TRUE(same_folder(record.working_folder, package.parent_path()));
    }
}

TEST_F(ProcessWin, RunSetupHandsMsiPackagesToMsiexec) {
    SetEnvironmentVariableW(L"VELMORA_EXIT_CODE", L"1603");
    const struct {
        std::wstring_view name;
        bool through_msiexec;
    } cases[] = {
        {L"Setup.msi", true},
        {L"SETUP.MSI", true},
        {L"setup.msi.exe", false},
        {L"setup.msix.exe", false},
    };
    for (const auto& c : cases) {
        const auto package = child_at(m_temp / L"downloads" / c.name);
        EXPECT_EQ(run_setup(package), Described<ExitOutcome>(ExitOutcome{1603}));
        const Record record = read_record();
        if (c.through_msiexec) {
            EXPECT_EQ(record.program, "msiexec");
            EXPECT_EQ(record.arguments, (std::vector<std::string>{"/i", path_to_utf8(package)}));
        } else {
            EXPECT_EQ(path_from_utf8(record.program), package);
            EXPECT_TRUE(record.arguments.empty());
        }
        EXPECT_TRUE(same_folder(record.working_folder, package.parent_path()));
    }
}

// An inheritable handle of the launcher that has nothing to do with the child (as one made by a
// start on another thread at the same moment would be) never reaches it.
TEST_F(ProcessWin, ChildrenInheritOnlyTheirStandardHandles) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE unrelated = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
    ASSERT_NE(unrelated, nullptr);
    SetEnvironmentVariableW(L"VELMORA_PROBE_HANDLE",
                            std::to_wstring(reinterpret_cast<std::uintptr_t>(unrelated)).c_str());
    const auto program = child_at(m_temp / L"downloads" / L"setup.exe");

    ASSERT_EQ(start_program(program, {}, std::nullopt), Described<void>{});
    EXPECT_EQ(read_record().probe, "closed") << "started with the null device";
    ASSERT_EQ(run_setup(program), Described<ExitOutcome>(ExitOutcome{0}));
    const Record setup = read_record();
    EXPECT_EQ(setup.probe, "closed") << "started with the launcher's own standard handles";
    CloseHandle(unrelated);
}

TEST_F(ProcessWin, StartElevatedRunsPowerShellAndWaitsForIt) {
    SetEnvironmentVariableW(L"VELMORA_EXIT_CODE", L"5");
    const std::vector<std::string> arguments = {"--mode", "it's"};
    const std::filesystem::path program = L"C:\\Games\\Ann's\\app.exe";
    const std::filesystem::path folder = L"C:\\Games\\Ann's";
    EXPECT_EQ(start_elevated(program, arguments, folder, ElevatedWait::until_program_ends),
              Described<ExitOutcome>(ExitOutcome{5}));
    const Record record = read_record();
    EXPECT_EQ(record.program, "powershell");
    EXPECT_EQ(record.arguments,
              (std::vector<std::string>{
                  "-NoProfile", "-NonInteractive", "-Command",
                  "Start-Process -FilePath 'C:\\Games\\Ann''s\\app.exe' -ArgumentList "
                  "'--mode','it''s' -WorkingDirectory 'C:\\Games\\Ann''s' -Wait"}));
}

} // namespace
} // namespace velmora
