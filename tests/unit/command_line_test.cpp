/*
 * Checks the exact text built for starting programs, and the input that is turned down before
 * anything starts. Most tests compare returned strings or path lists, so they launch nothing. The
 * last two tests call functions that would really open an address or run a program, but only with
 * input that must fail: refused addresses, and files missing from a fresh folder. Most cases sit
 * in tables, and the loops over them print the failing argument or address where the comparison
 * alone would not show it.
 */
#include "core/command_line.h"
#include "core/os_error.h"
#include "core/process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(WindowsCommandLine, QuotesArgumentsTheWayTheSplitterUndoes) {
    // Only an empty argument, a space or a tab brings surrounding quotes; an inner quote just gets
    // a backslash. Backslashes count only in front of a quote: the two in a\\"b become four, plus
    // one for the quote itself, which makes five.
    const struct {
        std::string_view argument;
        std::string_view quoted;
    } cases[] = {
        {"", R"("")"},
        {"plain", "plain"},
        {"two words", R"("two words")"},
        {"tab\there", "\"tab\there\""},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a"b)", R"(a\"b)"},
        {R"(C:\folder\)", R"(C:\folder\)"},          // no quote follows: left alone
        {R"(C:\my folder\)", R"("C:\my folder\\")"}, // the closing quote follows: doubled
        {R"(a\\"b)", R"(a\\\\\"b)"},                 // before an inner quote: doubled, plus one
        {R"(\\server\share x)", R"("\\server\share x")"},
        {"Ünïcødé ✓", "\"Ünïcødé ✓\""},
        {"%PATH%;&|^", "%PATH%;&|^"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.argument;

    // The empty argument must survive as "", or the started program would see one argument fewer
    // and the rest would move up.
    const std::vector<std::string> arguments = {"", "a b", "--flag"};
    EXPECT_EQ(windows_command_line(R"(C:\Program Files\App\app.exe)", arguments),
              R"("C:\Program Files\App\app.exe" "" "a b" --flag)");
    // The program is quoted even without a space, unlike an argument such as --flag.
    EXPECT_EQ(windows_command_line("explorer", {}), R"("explorer")");
}

TEST(BareProgramSearch, KeepsOrderAndNeverLooksInTheCurrentFolder) {
    // Empty entries are dropped, and a semicolon inside quotes belongs to the folder name, so five
    // pieces give three folders.
    EXPECT_EQ(split_windows_path_variable(R"(C:\a;;"C:\b;c";C:\d;)"),
              (std::vector<std::filesystem::path>{R"(C:\a)", R"(C:\b;c)", R"(C:\d)"}));
    // An empty entry in a POSIX PATH means the current folder, so the leading, doubled and
    // trailing colons must add nothing.
    EXPECT_EQ(split_posix_path_variable(":/usr/local/bin::/bin:"),
              (std::vector<std::filesystem::path>{"/usr/local/bin", "/bin"}));

    testing::TempFolder temp;
    // Absolute folders come from the temporary folder because a fixed one such as C:\a is not
    // absolute on Linux. Neither "own" nor "system" is created: candidates are listed without
    // checking that they exist.
    const std::vector<std::filesystem::path> folders = {temp / "own", "", ".", "relative",
                                                        temp / "system"};
    EXPECT_EQ(bare_program_candidates("explorer.exe", folders),
              (std::vector<std::filesystem::path>{temp / "own" / "explorer.exe",
                                                  temp / "system" / "explorer.exe"}));
}

TEST(PowerShellText, QuotesEveryValueAsOneString) {
    EXPECT_EQ(powershell_quote(""), "''");
    EXPECT_EQ(powershell_quote(R"(C:\Program Files\a.exe)"), R"('C:\Program Files\a.exe')");
    EXPECT_EQ(powershell_quote(R"(C:\Ann's games)"), R"('C:\Ann''s games')");
    // Within single quotes PowerShell expands neither $ nor the backtick, so these pass unchanged.
    EXPECT_EQ(powershell_quote("$env:TEMP \"x\" `n"), "'$env:TEMP \"x\" `n'");
    // PowerShell ends single-quoted strings at typographic quotes too.
    EXPECT_EQ(powershell_quote("Ann\u2019s \u2018x\u201B \u201A"),
              "'Ann\u2019\u2019s \u2018\u2018x\u201B\u201B \u201A\u201A'");
}

TEST(PowerShellText, BuildsTheElevatedStartCommand) {
    // The table holds spans, which own nothing, so both vectors must be named and outlive it.
    const std::vector<std::string> none;
    const std::vector<std::string> two = {"--mode", "a b'c"};
    // Without arguments or a folder the matching parameter is left out altogether. Each argument
    // is quoted by itself and joined with commas, so the quote in a b'c is doubled inside its own
    // string.
    const struct {
        std::span<const std::string> arguments;
        std::optional<std::string_view> folder;
        ElevatedWait wait;
        std::string_view command;
    } cases[] = {
        {none, std::nullopt, ElevatedWait::until_started,
         R"(Start-Process -FilePath 'C:\A\app.exe')"},
        {two, std::nullopt, ElevatedWait::until_started,
         R"(Start-Process -FilePath 'C:\A\app.exe' -ArgumentList '--mode','a b''c')"},
        {none, R"(C:\Ann's\dl)", ElevatedWait::until_program_ends,
         R"(Start-Process -FilePath 'C:\A\app.exe' -WorkingDirectory 'C:\Ann''s\dl' -Wait)"},
        {two, R"(C:\A)", ElevatedWait::until_program_ends,
         R"(Start-Process -FilePath 'C:\A\app.exe' -ArgumentList '--mode','a b''c' -WorkingDirectory 'C:\A' -Wait)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elevated_start_command(R"(C:\A\app.exe)", c.arguments, c.folder, c.wait),
                  c.command);
}

TEST(HttpsAddress, AcceptsOnlyPlainHttpsAddresses) {
    // The prefix is 24 bytes long, so this address has exactly 2048, the most accepted; the
    // refused list adds one more.
    const std::string longest = "https://velmora.example/" + std::string(2048 - 24, 'a');
    // These go only to the check, never to open_https_address, which would open them.
    for (const std::string& address :
         {std::string("https://velmora.example/news?id=3#top"), std::string("https://a"),
          std::string("https://velmora.example/spiel/ünï"), longest})
        EXPECT_TRUE(is_openable_https_address(address)) << address;

    // Besides other schemes, this covers quotes, control characters, Unicode spaces and a byte
    // that is not UTF-8. The explicit length 28 keeps the NUL and the three letters after it in
    // the string.
    const std::string refused[] = {
        "http://velmora.example/",
        "HTTPS://velmora.example/",
        "https:/velmora.example/",
        "https://",
        "",
        longest + "a",
        " https://velmora.example/",
        "https://velmora.example/a b",
        "https://velmora.example/\"onload",
        "https://velmora.example/\ttab",
        "https://velmora.example/\nline",
        std::string("https://velmora.example/\0nul", 28),
        "https://velmora.example/\x7f",
        "https://velmora.example/\u0085",
        "https://velmora.example/\u0090",
        "https://velmora.example/\u00A0",
        "https://velmora.example/\u1680",
        "https://velmora.example/\u2003",
        "https://velmora.example/\u2028",
        "https://velmora.example/\u205F",
        "https://velmora.example/\u3000",
        "https://velmora.example/\xff",
        "javascript:alert(1)",
        "file:///etc/passwd",
    };
    for (const auto& address : refused) {
        EXPECT_FALSE(is_openable_https_address(address)) << address;
        // Refused before anything is started.
        EXPECT_EQ(open_https_address(address), fail(std::string(kOnlyHttpsAddresses)));
    }
}

TEST(StartProgram, MissingProgramGivesTheFileNotFoundDescription) {
    testing::TempFolder temp;
    const auto missing = temp / "app.exe";
    // Code 2 means file not found both as errno on Linux and as a Windows error, so one
    // expectation serves both.
    EXPECT_EQ(start_program(missing, {}, std::nullopt), fail(describe_os_error(2)));
    EXPECT_EQ(run_setup(temp / "setup.exe"), fail(describe_os_error(2)));
}

} // namespace
} // namespace velmora
