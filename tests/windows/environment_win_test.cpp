/*
 * Checks which folder the environment selects for the launcher's data, and how a single variable
 * is read as UTF-8. The lookup tries LOCALAPPDATA, then XDG_DATA_HOME, then HOME, so each folder
 * test must blank or remove the variables ahead of the one it targets. The changes are made to the
 * real process environment, and a local guard object undoes them even when an ASSERT leaves the
 * test early.
 */
#include "core/records/catalog.h"
#include "core/text/utf.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace velmora {
namespace {

// Sets process environment variables for one test and restores the old values after it.
class ScopedEnvironment {
public:
    void set(const wchar_t* name, const wchar_t* value) {
        wchar_t old[4096];
        const DWORD length = GetEnvironmentVariableW(name, old, 4096);
        m_saved.emplace_back(name, length ? std::optional<std::wstring>(old) : std::nullopt);
        // A null value removes the variable, while L"" keeps it present but empty.
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedEnvironment() {
        // Newest first: if one name was set twice, its earliest saved value is written last and
        // wins.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }

private:
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> m_saved;
};

TEST(WindowsDataFolder, JoinsWithBackslashes) {
    ScopedEnvironment env;
    env.set(L"LOCALAPPDATA", L"C:\\Users\\ana\\AppData\\Local");
    auto folder = resolve_data_folder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->native(), L"C:\\Users\\ana\\AppData\\Local\\Velmora\\Launcher");
}

TEST(WindowsDataFolder, FallsBackWhenLocalAppDataIsEmpty) {
    ScopedEnvironment env;
    env.set(L"LOCALAPPDATA", L"");
    env.set(L"XDG_DATA_HOME", L"D:\\data");
    auto folder = resolve_data_folder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->native(), L"D:\\data\\Velmora\\Launcher");
}

TEST(WindowsDataFolder, UsesHomeWhenNothingElseIsSet) {
    ScopedEnvironment env;
    env.set(L"LOCALAPPDATA", nullptr);
    env.set(L"XDG_DATA_HOME", nullptr);
    env.set(L"HOME", L"C:\\Users\\ana");
    auto folder = resolve_data_folder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->native(), L"C:\\Users\\ana\\.local\\share\\Velmora\\Launcher");
    // The version folder gets the suffix: 1.4.0 is staged as 1.4.0.partial.
    EXPECT_EQ(LauncherPaths{*folder}.staging_folder("tavelle-engine", "1.4.0").native(),
              L"C:\\Users\\ana\\.local\\share\\Velmora\\Launcher\\apps\\tavelle-engine\\"
              L"1.4.0.partial");
}

TEST(WindowsEnvironment, LooksNamesUpWithoutRegardToCase) {
    ScopedEnvironment env;
    env.set(L"VelmoraMixedCase", L"Zo\u00EB");
    EXPECT_EQ(read_environment("VELMORAMIXEDCASE"), std::optional<std::string>("Zo\xC3\xAB"));
    env.set(L"VelmoraEmpty", L"");
    // Present but empty gives an empty string, distinct from the nullopt of an unset name.
    EXPECT_EQ(read_environment("velmoraempty"), std::optional<std::string>(""));
    EXPECT_EQ(read_environment("VelmoraNeverSet"), std::nullopt);
}

} // namespace
} // namespace velmora
