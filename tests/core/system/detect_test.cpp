#include "core/system/detect.h"
#include "core/text/utf.h"
#include "tests/core/system/memory_registry.h"
#include "tests/support/temp_folder.h"

#include <array>
#include <fstream>
#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::MemoryRegistry;
using testing::TempFolder;

constexpr auto kUser = RegistryRoot::current_user;
constexpr auto kMachine = RegistryRoot::local_machine;

void touch(const std::filesystem::path& path) {
    std::ofstream(path) << "x";
}

std::optional<DetectedCopy> detect(std::span<const std::string_view> names,
                                   const MemoryRegistry& registry) {
    return detect_installed(names, registry);
}

constexpr std::array<std::string_view, 1> kEngine = {"Tavelle Engine"};

TEST(DisplayNameMatch, MatchNameMustEndAtAWordBoundary) {
    const struct {
        std::string_view match_name;
        std::string_view display_name;
        bool matches;
    } cases[] = {
        {"Tavelle Engine", "Tavelle Engine", true},
        {"Tavelle Engine", "Tavelle Engine 1.4", true},
        {"Tavelle Engine", "tavelle engine (64-bit)", true},
        {"Tavelle Engine", "Tavelle Engine - Preview", true},
        {"Tavelle Engine", "   Tavelle Engine", true},
        {"Tavelle Engine", "\u00A0\tTAVELLE ENGINE\u3000", true},
        {"Tavelle Engine", "Tavelle Engine_x64", true}, // "_" is neither letter nor digit
        {"Tavelle Engine", "Tavelle Engineering Tools", false},
        {"Tavelle Engine", "Tavelle Engine2", false},
        {"Tavelle Engine", "Tavelle Engine²", false}, // numeric by Unicode
        {"Tavelle Engine", "Tavelle EngineⅫ", false},
        {"Tavelle Engine", "Tavelle Engineé", false},
        {"Tavelle Engine", "My Tavelle Engine", false},
        {"Tavelle Engine", "Tavelle", false},
        {"Orvanta", "Orvanta Gaming Hub", true},
        {"Orvanta", "OrvantaHub", false},
        {"Ärger Studio", "ÄRGER STUDIO 2", true},
        {"Ärger Studio", "ärger studioß", false},
        {"ΟΔΟΣ", "Οδος Tools", true}, // final sigma on both sides
        {"Игра", "ИГРА: издание", true},
        {"Игра", "Играть", false},
        {"星辰", "星辰 引擎", true},
        {"星辰", "星辰引擎", false}, // ideographs are letters
        {"Tavelle Engine", "Tavelle Engine٣", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_name_matches(c.display_name, c.match_name), c.matches)
            << c.match_name << " / " << c.display_name;
}

TEST(CleanRegistryText, TrimsSpaceAndQuotes) {
    EXPECT_EQ(clean_registry_text("  \"C:\\Games\\Tavelle\"  "), "C:\\Games\\Tavelle");
    EXPECT_EQ(clean_registry_text("\"\" 1.4.0 \"\""), "1.4.0");
    EXPECT_EQ(clean_registry_text("1.4 \"beta\""), "1.4 \"beta"); // only the ends lose quotes
    EXPECT_EQ(clean_registry_text("   "), std::nullopt);
    EXPECT_EQ(clean_registry_text(" \"  \" "), std::nullopt);
    EXPECT_EQ(clean_registry_text(""), std::nullopt);
}

TEST(DisplayIconPath, RemovesIconIndexAndQuotes) {
    const struct {
        std::string_view icon;
        std::string_view path;
    } cases[] = {
        {"\"C:\\Tavelle\\engine.exe\",0", "C:\\Tavelle\\engine.exe"},
        {" C:\\Tavelle\\engine.exe , -101 ", "C:\\Tavelle\\engine.exe"},
        {"C:\\Tavelle\\engine.exe", "C:\\Tavelle\\engine.exe"},
        {"C:\\Games, Tools\\engine.exe", "C:\\Games, Tools\\engine.exe"}, // not an index
        {"C:\\Games,1\\engine.exe,2", "C:\\Games,1\\engine.exe"},
        {"C:\\engine.exe,", "C:\\engine.exe,"},     // nothing after the comma
        {"C:\\engine.exe,-", "C:\\engine.exe,-"},   // a sign without digits
        {"C:\\engine.exe,+1", "C:\\engine.exe,+1"}, // only a minus sign may lead
        {"C:\\engine.exe,١", "C:\\engine.exe,١"},   // only ASCII digits count
        {"\"\"C:\\engine.exe\"\"", "C:\\engine.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_icon_path(c.icon), c.path) << c.icon;
}

TEST(DetectInstalled, SearchesLocationsInOrderAndStopsAtTheFirstMatch) {
    MemoryRegistry registry;
    registry.add_entry(kMachine, MemoryRegistry::kUninstall, "{machine}",
                       {{"DisplayName", "Tavelle Engine (all users)"}, {"DisplayVersion", "1.0"}});
    registry.add_entry(kUser, MemoryRegistry::kUninstall, "other",
                       {{"DisplayName", "Tavelle Engineering Tools"}});
    registry.add_entry(kUser, MemoryRegistry::kUninstall, "{user}",
                       {{"DisplayName", "  Tavelle Engine  "}, {"DisplayVersion", " 2.0 "}});
    const auto copy = detect(kEngine, registry);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, (DetectedCopy{"Tavelle Engine", "2.0", std::nullopt, std::nullopt}));

    // The first matching entry wins even when it says less than a later one.
    MemoryRegistry sparse;
    sparse.add_entry(kUser, MemoryRegistry::kUninstall, "a", {{"DisplayName", "Tavelle Engine"}});
    sparse.add_entry(kUser, MemoryRegistry::kUninstall, "b",
                     {{"DisplayName", "Tavelle Engine"}, {"DisplayVersion", "3.0"}});
    EXPECT_EQ(detect(kEngine, sparse)->version, std::nullopt);
}

TEST(DetectInstalled, FindsThirtyTwoBitEntriesLast) {
    MemoryRegistry registry;
    registry.key(kUser, MemoryRegistry::kUninstall);
    registry.add_entry(kMachine, MemoryRegistry::kUninstall32, "{32}",
                       {{"DisplayName", "Orvanta Gaming Hub"}, {"DisplayVersion", "\"0.9\""}});
    const std::array<std::string_view, 2> names = {"Orvanta Hub", "Orvanta Gaming Hub"};
    const auto copy = detect(names, registry);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->display_name, "Orvanta Gaming Hub");
    EXPECT_EQ(copy->version, "0.9");

    const std::array<std::string_view, 1> unknown = {"Orvanta Studio"};
    EXPECT_EQ(detect(unknown, registry), std::nullopt);
    EXPECT_EQ(detect(kEngine, MemoryRegistry{}), std::nullopt);
}

TEST(DetectInstalled, PassesOverEntriesItCannotRead) {
    MemoryRegistry registry;
    registry
        .add_entry(kUser, MemoryRegistry::kUninstall, "bad-name",
                   {{"DisplayName", "Tavelle Engine"}, {"DisplayVersion", "bad name"}})
        .name_readable = false;
    registry
        .add_entry(kUser, MemoryRegistry::kUninstall, "locked",
                   {{"DisplayName", "Tavelle Engine"}, {"DisplayVersion", "locked"}})
        .openable = false;
    registry.add_entry(kUser, MemoryRegistry::kUninstall, "nameless", {{"DisplayVersion", "none"}});
    registry.add_entry(kUser, MemoryRegistry::kUninstall, "good",
                       {{"DisplayName", "Tavelle Engine"}, {"DisplayVersion", "good"}});
    EXPECT_EQ(detect(kEngine, registry)->version, "good");
}

TEST(DetectInstalled, TakesTheProgramFromDisplayIconOrTheInstallLocation) {
    TempFolder temp;
    const auto install = temp / "Tavelle Engine";
    const auto commas = temp / "Games, Tools";
    for (const auto& folder : {install, commas, temp / "folder.exe"})
        std::filesystem::create_directories(folder);
    touch(install / "engine.exe");
    touch(temp / "Engine.EXE");
    touch(temp / "engine.ico");
    touch(commas / "engine.exe");
    const std::string t = path_to_utf8(temp.path()) + "/";
    const struct {
        std::string icon;
        std::optional<std::filesystem::path> program;
    } cases[] = {
        {"\"" + t + "Engine.EXE\",0", temp / "Engine.EXE"},
        {t + "Engine.EXE, -101", temp / "Engine.EXE"},
        {t + "Games, Tools/engine.exe", commas / "engine.exe"},
        {t + "engine.ico,0", install / "engine.exe"},   // not a program
        {t + "missing.exe", install / "engine.exe"},    // gone
        {t + "folder.exe", install / "engine.exe"},     // not a regular file
        {t + "Engine.EXE,abc", install / "engine.exe"}, // taken whole, so no ".exe" at the end
        {"", install / "engine.exe"},
    };
    for (const auto& c : cases) {
        MemoryRegistry registry;
        registry.add_entry(kUser, MemoryRegistry::kUninstall, "e",
                           {{"DisplayName", "Tavelle Engine"},
                            {"DisplayIcon", c.icon},
                            {"InstallLocation", " \"" + path_to_utf8(install) + "\" "}});
        const auto copy = detect(kEngine, registry);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->install_location, install);
        EXPECT_EQ(copy->program, c.program) << c.icon;
    }

    // Without an install location a useless DisplayIcon leaves no program.
    MemoryRegistry registry;
    registry.add_entry(kUser, MemoryRegistry::kUninstall, "e",
                       {{"DisplayName", "Tavelle Engine"},
                        {"DisplayIcon", t + "engine.ico"},
                        {"InstallLocation", " \"\" "}});
    EXPECT_EQ(*detect(kEngine, registry),
              (DetectedCopy{"Tavelle Engine", std::nullopt, std::nullopt, std::nullopt}));
}

TEST(FindProgramInFolder, FindsTheOneProgramAndNeverGuesses) {
    const struct {
        std::vector<std::string_view> files;
        std::optional<std::string_view> program;
    } cases[] = {
        {{"app.exe", "unins000.exe"}, "app.exe"},
        {{"app.exe", "tool.exe"}, std::nullopt},
        {{"Unins001.EXE", "readme.txt", "App.EXE"}, "App.EXE"},
        {{"unins000.exe"}, std::nullopt},
        {{"readme.txt", "app.exe.bak"}, std::nullopt},
        {{"Игра.exe", "unins000.dat"}, "Игра.exe"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        for (const auto name : c.files)
            touch(temp / path_from_utf8(name));
        // Subfolders are neither candidates nor searched.
        std::filesystem::create_directories(temp / "sub.exe");
        touch(temp / "sub.exe" / "inner.exe");
        const auto expected =
            c.program ? std::optional(temp / path_from_utf8(*c.program)) : std::nullopt;
        EXPECT_EQ(find_program_in_folder(temp.path()), expected)
            << (c.files.empty() ? "" : c.files.front());
    }
    TempFolder temp;
    EXPECT_EQ(find_program_in_folder(temp / "missing"), std::nullopt);
}

std::vector<std::byte> utf16_bytes(std::u16string_view units) {
    std::vector<std::byte> bytes;
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<std::byte>(unit & 0xFF));
        bytes.push_back(static_cast<std::byte>(unit >> 8));
    }
    return bytes;
}

TEST(RegistryText, DecodesTextValueTypes) {
    using Type = RegistryValueType;
    const struct {
        Type type;
        std::u16string units;
        std::optional<std::string> text;
    } cases[] = {
        {Type::string, std::u16string(u"Tavelle\0", 8), "Tavelle"},
        {Type::string, std::u16string(u"1.4\0\0\0", 6), "1.4"},
        {Type::string, u"no terminator", "no terminator"},
        {Type::string, u"", ""},
        {Type::expandable_string, std::u16string(u"%ProgramFiles%\\x\0", 17), "%ProgramFiles%\\x"},
        {Type::multi_string, std::u16string(u"one\0two\0\0", 9), "one\ntwo"},
        {Type::string, u"Spiel \u00E9\u6F22 \U0001F600", "Spiel é漢 😀"},
        {Type::string, u"bad \xD800 high", "bad \uFFFD high"},
        {Type::string, u"bad low \xDC00", "bad low \uFFFD"},
        {Type::other, std::u16string(u"\x0001\0", 2), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_registry_text(c.type, utf16_bytes(c.units)), c.text);

    auto odd = utf16_bytes(u"ab");
    odd.push_back(std::byte{'c'});
    EXPECT_EQ(read_registry_text(Type::string, odd), "ab");
}

TEST(RegistryText, KeyNamesMustBeWellFormed) {
    EXPECT_EQ(registry_key_name(u"{1234-ABCD} Игра"), "{1234-ABCD} Игра");
    EXPECT_EQ(registry_key_name(u"\U0001F600"), "😀");
    EXPECT_EQ(registry_key_name(u"lone \xD800"), std::nullopt);
    EXPECT_EQ(registry_key_name(u"\xDC00 first"), std::nullopt);
}

} // namespace
} // namespace velmora
