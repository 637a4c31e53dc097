// Detection against the real registry: each test writes its own uninstall entries (under a name
// no real product uses) and removes them again, since the registry outlives the test.

#include "core/system/detect.h"
#include "core/system/registry.h"
#include "core/text/utf.h"
#include "core/text/utf_win.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <windows.h>

namespace velmora {
namespace {

using testing::TempFolder;

constexpr std::wstring_view kUninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

enum class View { native, thirty_two_bit };

// A registry key the test creates and deletes with everything below it.
class ScopedKey {
public:
    // The view flag is passed explicitly, so which half of the registry is used does not depend on
    // whether this test is built as 32-bit or 64-bit.
    ScopedKey(HKEY root, std::wstring path, View view = View::native)
        : m_root(root), m_path(std::move(path)),
          m_view(view == View::native ? KEY_WOW64_64KEY : KEY_WOW64_32KEY) {
        // Full access under HKEY_LOCAL_MACHINE normally needs an elevated process. A failure here
        // is recorded without ending the test; m_key then stays null and later writes fail too.
        const LSTATUS status = RegCreateKeyExW(m_root, m_path.c_str(), 0, nullptr, 0,
                                               KEY_ALL_ACCESS | m_view, nullptr, &m_key, nullptr);
        EXPECT_EQ(status, ERROR_SUCCESS) << "cannot create the test key";
    }
    ~ScopedKey() {
        RegCloseKey(m_key);
        RegDeleteTreeW(m_root, m_path.c_str());             // empties the key (in its own view)...
        RegDeleteKeyExW(m_root, m_path.c_str(), m_view, 0); // ...and removes it
    }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;

    // Stores the bytes exactly as given, with `size` in bytes, so a test can write malformed
    // values. A failed ASSERT leaves only this helper, not the calling test.
    void set(const wchar_t* name, DWORD type, const void* data, std::size_t size) {
        ASSERT_EQ(RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE*>(data),
                                 static_cast<DWORD>(size)),
                  ERROR_SUCCESS);
    }
    // The terminating null is stored and counted, as the registry expects of text: "1.0" becomes
    // four wide characters, 8 bytes.
    void set_text(const wchar_t* name, std::wstring_view text, DWORD type = REG_SZ) {
        const std::wstring stored = std::wstring(text) + L'\0';
        set(name, type, stored.data(), stored.size() * sizeof(wchar_t));
    }

private:
    HKEY m_root;
    std::wstring m_path;
    REGSAM m_view;
    HKEY m_key = nullptr;
};

// Two random draws keep entries left by an interrupted run, or written by a run at the same time,
// from matching.
std::wstring unique_suffix() {
    std::random_device random;
    return std::to_wstring(random()) + std::to_wstring(random());
}

// An uninstall entry whose DisplayName starts with a name no other entry has.
struct Probe {
    // Must stay declared before match_name, which is initialised from it.
    std::wstring id = L"Velmora Probe " + unique_suffix();
    std::string match_name = wide_to_utf8(id);

    // `entry` goes in front of the shared id, so one probe can own several keys at once, such as
    // "a <id>" and "b <id>".
    std::wstring entry_path(std::wstring_view entry) const {
        return std::wstring(kUninstall) + L"\\" + std::wstring(entry) + L" " + id;
    }
    std::optional<DetectedCopy> detect() const {
        const std::string_view names[] = {match_name};
        return detect_installed(names);
    }
};

// The machine-wide entry is created first and stays throughout, so the user's entry has to win by
// its root and not by being the only match.
TEST(RegistryWin, CurrentUserWinsOverLocalMachine) {
    Probe probe;
    ScopedKey machine(HKEY_LOCAL_MACHINE, probe.entry_path(L"a"));
    machine.set_text(L"DisplayName", probe.id + L" (all users)");
    machine.set_text(L"DisplayVersion", L"1.0");
    {
        ScopedKey user(HKEY_CURRENT_USER, probe.entry_path(L"b"));
        // Surrounding blanks here, and the quotes around the version below, must be gone from the
        // detected values.
        user.set_text(L"DisplayName", L"  " + probe.id + L" 2.0");
        user.set_text(L"DisplayVersion", L" \"2.0\" ");
        const auto copy = probe.detect();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->display_name, probe.match_name + " 2.0");
        EXPECT_EQ(copy->version, "2.0");
    }
    // The user's key was deleted at the end of the inner scope, so the machine-wide entry now
    // shows through.
    EXPECT_EQ(probe.detect()->version, "1.0");
}

TEST(RegistryWin, FindsEntriesOfThirtyTwoBitSetups) {
    Probe probe;
    // Nothing matches before the key exists, so the later hit can only come from the 32-bit view.
    EXPECT_EQ(probe.detect(), std::nullopt);
    ScopedKey entry(HKEY_LOCAL_MACHINE, probe.entry_path(L"x86"), View::thirty_two_bit);
    entry.set_text(L"DisplayName", probe.id);
    // A version of blanks alone counts as no version, not as an empty string.
    entry.set_text(L"DisplayVersion", L"   ");
    const auto copy = probe.detect();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->version, std::nullopt);
}

// The id ends in a digit. A letter or another digit right after it continues the word and must not
// match, while the space in " - " ends it. Both near misses stay in place when the matching entry
// is added.
TEST(RegistryWin, MatchesOnlyAtAWordBoundary) {
    Probe probe;
    ScopedKey longer(HKEY_CURRENT_USER, probe.entry_path(L"1"));
    longer.set_text(L"DisplayName", probe.id + L"ering Tools");
    ScopedKey glued(HKEY_CURRENT_USER, probe.entry_path(L"2"));
    glued.set_text(L"DisplayName", probe.id + L"2");
    EXPECT_EQ(probe.detect(), std::nullopt);
    ScopedKey fine(HKEY_CURRENT_USER, probe.entry_path(L"3"));
    fine.set_text(L"DisplayName", probe.id + L" - Ïñtèrnätiônàl");
    ASSERT_TRUE(probe.detect());
    EXPECT_EQ(probe.detect()->display_name, probe.match_name + " - Ïñtèrnätiônàl");
}

TEST(RegistryWin, ReadsTextValuesByType) {
    const std::wstring path = std::wstring(kUninstall) + L"\\Velmora Values " + unique_suffix();
    ScopedKey key(HKEY_CURRENT_USER, path);
    key.set_text(L"plain", L"Spiel \u00E9\u6F22");
    key.set_text(L"expand", L"%SystemRoot%\\x", REG_EXPAND_SZ);
    // The literal's implicit null makes the second of the two that end a REG_MULTI_SZ: 9 wide
    // characters in all. Reading joins the strings with a newline and adds none at the end.
    const wchar_t multi[] = L"one\0two\0";
    key.set(L"multi", REG_MULTI_SZ, multi, sizeof multi);
    // 0xD800 is a high surrogate without its partner; reading replaces it with U+FFFD and keeps
    // the letters around it.
    const wchar_t bad[] = {L'a', 0xD800, L'b', 0};
    key.set(L"bad", REG_SZ, bad, sizeof bad);
    // Stored without a null, which the registry permits, so the reader has to go by the stored
    // size of 4 bytes.
    const wchar_t unterminated[] = {L'o', L'k'};
    key.set(L"unterminated", REG_SZ, unterminated, sizeof unterminated);
    const DWORD number = 7;
    key.set(L"number", REG_DWORD, &number, sizeof number);
    key.set(L"binary", REG_BINARY, "ab", 2);

    const auto opened = system_registry().open(RegistryRoot::current_user, wide_to_utf8(path));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->read_text("plain"), "Spiel é漢");
    // The variable comes back unexpanded, although the type is REG_EXPAND_SZ.
    EXPECT_EQ(opened->read_text("expand"), "%SystemRoot%\\x");
    EXPECT_EQ(opened->read_text("multi"), "one\ntwo");
    EXPECT_EQ(opened->read_text("bad"), "a\uFFFDb");
    EXPECT_EQ(opened->read_text("unterminated"), "ok");
    EXPECT_EQ(opened->read_text("number"), std::nullopt);
    EXPECT_EQ(opened->read_text("binary"), std::nullopt);
    EXPECT_EQ(opened->read_text("missing"), std::nullopt);
    // Opening a key that does not exist gives null, which callers must check before reading from
    // it.
    EXPECT_EQ(system_registry().open(RegistryRoot::current_user, wide_to_utf8(path) + "\\none"),
              nullptr);
}

TEST(RegistryWin, SkipsEntriesWithoutATextDisplayName) {
    Probe probe;
    ScopedKey numeric(HKEY_CURRENT_USER, probe.entry_path(L"1"));
    const DWORD number = 1;
    numeric.set(L"DisplayName", REG_DWORD, &number, sizeof number);
    // The probe's name stands only in DisplayVersion, so a match would mean that the wrong value
    // was searched.
    ScopedKey nameless(HKEY_CURRENT_USER, probe.entry_path(L"2"));
    nameless.set_text(L"DisplayVersion", probe.id);
    // A key name that is not well-formed UTF-16 cannot be named again, so the entry is skipped.
    ScopedKey ill_formed(HKEY_CURRENT_USER, probe.entry_path(std::wstring(1, wchar_t(0xD800))));
    // The display name itself would match, so only the key's name can keep this entry out.
    ill_formed.set_text(L"DisplayName", probe.id);
    EXPECT_EQ(probe.detect(), std::nullopt);
}

// The parent folder must already exist. The stream closes at the end of the statement, so the file
// can be removed afterwards.
void touch(const std::filesystem::path& path) {
    std::ofstream(path) << "MZ";
}

// engine.exe lies outside the install folder, so the path found tells whether it came from
// DisplayIcon or from a search of InstallLocation.
TEST(RegistryWin, FindsTheProgramFromDisplayIconOrInstallLocation) {
    TempFolder temp;
    const auto install = temp / L"Tavelle Engine Ünï";
    std::filesystem::create_directories(install);
    touch(temp / L"engine.exe");
    touch(temp / L"engine.ico");
    const std::wstring t = temp.path().wstring() + L"\\";
    // In order: a quoted icon path loses its quotes and ",0" and names the program; an existing
    // .ico is no program, so the folder's single .exe is taken; with the icon's file gone,
    // unins000.exe is passed over in favour of app.exe; with app.exe and tool.exe both present the
    // choice is ambiguous and no program is reported.
    const struct {
        std::wstring icon;
        std::vector<std::wstring> files;
        std::optional<std::filesystem::path> program;
    } cases[] = {
        {L"\"" + t + L"engine.exe\",0", {L"app.exe"}, temp / L"engine.exe"},
        {t + L"engine.ico,0", {L"app.exe"}, install / L"app.exe"},
        {t + L"gone.exe", {L"app.exe", L"unins000.exe"}, install / L"app.exe"},
        {t + L"gone.exe", {L"app.exe", L"tool.exe"}, std::nullopt},
    };
    for (const auto& c : cases) {
        for (const auto& file : c.files)
            touch(install / file);
        // A fresh probe and key for each case, deleted at the end of the round, so no earlier icon
        // value can answer for a later one.
        Probe probe;
        ScopedKey entry(HKEY_CURRENT_USER, probe.entry_path(L"e"));
        entry.set_text(L"DisplayName", probe.id);
        entry.set_text(L"DisplayIcon", c.icon);
        entry.set_text(L"InstallLocation", L"\"" + install.wstring() + L"\"");
        const auto copy = probe.detect();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->install_location, install);
        EXPECT_EQ(copy->program, c.program) << wide_to_utf8(c.icon);
        // The install folder is shared by the cases, and a leftover .exe would change how many
        // candidates the next one sees.
        for (const auto& file : c.files)
            std::filesystem::remove(install / file);
    }
}

} // namespace
} // namespace velmora
