// Folder renames while another program holds the folder, as a virus scanner does with a freshly
// unpacked build: placing waits until it lets go, a cancel ends the wait, and failures no wait
// can help are reported at once. Wine refuses a rename of a folder held open without delete
// sharing (as Windows does) but not of a folder with such a file inside, so the holder holds the
// folder itself.

#include "core/placing/place_version.h"
#include "core/system/file_ops.h"
#include "core/system/patient_rename.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velmora::testing::TempFolder;

// The file_holder program holding `path` without delete sharing for `seconds`; it is ended at the
// latest when this object goes.
class HeldByAnotherProgram {
public:
    HeldByAnotherProgram(const fs::path& path, int seconds) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE write_end = nullptr;
        if (!CreatePipe(&m_output, &write_end, &inherit, 0))
            return;
        SetHandleInformation(m_output, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write_end;
        std::wstring command = L"\"" VELMORA_FILE_HOLDER L"\" \"" + path.wstring() + L"\" " +
                               std::to_wstring(seconds) + L" exclusive";
        PROCESS_INFORMATION started{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &started)) {
            m_process = started.hProcess;
            CloseHandle(started.hThread);
        }
        CloseHandle(write_end);
    }
    ~HeldByAnotherProgram() {
        if (m_process) {
            TerminateProcess(m_process, 1);
            WaitForSingleObject(m_process, INFINITE);
            CloseHandle(m_process);
        }
        if (m_output)
            CloseHandle(m_output);
    }
    HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
    HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;

    // Waits until the holder says it holds the path; false when it ended without.
    bool holding() {
        std::string said;
        char c = 0;
        DWORD got = 0;
        while (m_process && ReadFile(m_output, &c, 1, &got, nullptr) && got == 1 && c != '\n')
            said += c;
        // Standard output is in text mode: the line ends in "\r\n".
        return said == "holding\r";
    }

private:
    HANDLE m_process = nullptr;
    HANDLE m_output = nullptr;
};

struct Place {
    TempFolder temp;
    fs::path staging = temp / "1.4.0.partial";
    fs::path version = temp / "1.4.0";
};

TEST(PatientRename, PlacingWaitsUntilTheProgramHoldingTheUnpackedFolderLetsGo) {
    Place place;
    ASSERT_TRUE(create_folders(place.staging / "bin"));
    ASSERT_TRUE(write_whole_file(place.staging / "bin" / "app.exe", "new"));
    ASSERT_TRUE(create_folders(place.version));
    ASSERT_TRUE(write_whole_file(place.version / "old.txt", "old"));
    HeldByAnotherProgram scanner(place.staging, 2);
    ASSERT_TRUE(scanner.holding());
    // The hold is real: a rename with the short retries alone gives up.
    ASSERT_FALSE(rename_path(place.staging, place.temp / "elsewhere"));

    auto placed = place_version_folder(place.staging, place.version);

    ASSERT_TRUE(placed) << placed.error().text;
    EXPECT_EQ(read_whole_file(place.version / "bin" / "app.exe"), "new");
    EXPECT_FALSE(path_exists(place.staging));
}

TEST(PatientRename, ACancelEndsTheWaitAndTheOldCopyStays) {
    Place place;
    ASSERT_TRUE(create_folders(place.staging));
    ASSERT_TRUE(create_folders(place.version));
    ASSERT_TRUE(write_whole_file(place.version / "old.txt", "old"));
    HeldByAnotherProgram scanner(place.staging, 600);
    ASSERT_TRUE(scanner.holding());
    std::atomic<bool> cancel = false;

    auto placing = std::async(std::launch::async, [&] {
        return place_version_folder(place.staging, place.version, RenameWait{.cancel = &cancel});
    });
    cancel = true;
    // Well inside the 30 s the wait would otherwise take.
    ASSERT_EQ(placing.wait_for(20s), std::future_status::ready);

    auto placed = placing.get();
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().kind, PlacingErrorKind::not_moved);
    EXPECT_NE(placed.error().text.find("(os error 32)"), std::string::npos) << placed.error().text;
    EXPECT_EQ(read_whole_file(place.version / "old.txt"), "old");
    EXPECT_TRUE(path_exists(place.staging));
}

TEST(PatientRename, FailuresNoWaitHelpsAreReportedAtOnce) {
    struct Case {
        const char* what;
        bool source_exists;
        bool target_exists;
        const char* code;
    };
    for (const Case& c : {Case{"missing source", false, false, "(os error 2)"},
                          Case{"taken target", true, true, "(os error 183)"}}) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        if (c.source_exists) {
            ASSERT_TRUE(create_folders(temp / "from"));
        }
        if (c.target_exists) {
            ASSERT_TRUE(create_folders(temp / "to"));
        }
        const auto started = std::chrono::steady_clock::now();

        auto renamed =
            rename_folder_patiently(temp / "from", temp / "to", RenameWait{.limit = 60s});

        ASSERT_FALSE(renamed);
        EXPECT_NE(renamed.error().find(c.code), std::string::npos) << renamed.error();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    }
}

} // namespace
} // namespace velmora
