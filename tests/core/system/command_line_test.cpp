#include "core/system/command_line.h"
#include "core/system/os_error.h"
#include "core/system/process.h"
#include "core/text/utf.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(WindowsCommandLine, QuotesArgumentsTheWayTheSplitterUndoes) {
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

    const std::vector<std::string> arguments = {"", "a b", "--flag"};
    EXPECT_EQ(windows_command_line(R"(C:\Program Files\App\app.exe)", arguments),
              R"("C:\Program Files\App\app.exe" "" "a b" --flag)");
    EXPECT_EQ(windows_command_line("explorer", {}), R"("explorer")");
}

TEST(BareProgramSearch, KeepsOrderAndNeverLooksInTheCurrentFolder) {
    EXPECT_EQ(split_windows_path_variable(R"(C:\a;;"C:\b;c";C:\d;)"),
              (std::vector<std::filesystem::path>{R"(C:\a)", R"(C:\b;c)", R"(C:\d)"}));
    EXPECT_EQ(split_posix_path_variable(":/usr/local/bin::/bin:"),
              (std::vector<std::filesystem::path>{"/usr/local/bin", "/bin"}));

    testing::TempFolder temp;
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
    EXPECT_EQ(powershell_quote("$env:TEMP \"x\" `n"), "'$env:TEMP \"x\" `n'");
    // PowerShell ends single-quoted strings at typographic quotes too.
    EXPECT_EQ(powershell_quote("Ann\u2019s \u2018x\u201B \u201A"),
              "'Ann\u2019\u2019s \u2018\u2018x\u201B\u201B \u201A\u201A'");
}

TEST(PowerShellText, BuildsTheElevatedStartCommand) {
    const std::vector<std::string> none;
    const std::vector<std::string> two = {"--mode", "a b'c"};
    const struct {
        std::span<const std::string> arguments;
        std::optional<std::string_view> folder;
        ElevatedWait wait;
        std::string_view command;
    } cases[] = {
        {none, std::nullopt, ElevatedWait::until_started,
         R"(Start-Process -FilePath 'C:\A\app.exe')"},
        {two, std::nullopt, ElevatedWait::until_started,
         R"(Start-Process -FilePath 'C:\A\app.exe' -ArgumentList '--mode','"a b''c"')"},
        {none, R"(C:\Ann's\dl)", ElevatedWait::until_program_ends,
         R"(Start-Process -FilePath 'C:\A\app.exe' -WorkingDirectory 'C:\Ann''s\dl' -Wait)"},
        {two, R"(C:\A)", ElevatedWait::until_program_ends,
         R"(Start-Process -FilePath 'C:\A\app.exe' -ArgumentList '--mode','"a b''c"' -WorkingDirectory 'C:\A' -Wait)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elevated_start_command(R"(C:\A\app.exe)", c.arguments, c.folder, c.wait),
                  c.command);
}

// How PowerShell reads the -ArgumentList of a Start-Process command: comma-separated
// single-quoted strings in which a doubled quote (plain or typographic) stands for one.
// Start-Process then joins the items with single spaces into the program's command line.
std::string powershell_argument_list_as_command_line(std::string_view command) {
    const std::string_view flag = " -ArgumentList ";
    const auto start = command.find(flag);
    if (start == std::string_view::npos)
        return {};
    const std::u32string text = utf8_to_utf32(command.substr(start + flag.size()));
    const auto is_quote = [](char32_t c) {
        return c == U'\'' || (c >= U'\u2018' && c <= U'\u201B');
    };
    std::string line;
    std::size_t i = 0;
    for (bool first = true; i < text.size() && is_quote(text[i]); first = false) {
        if (!first)
            line.push_back(' ');
        for (++i; i < text.size(); ++i) {
            if (is_quote(text[i])) {
                if (i + 1 < text.size() && is_quote(text[i + 1])) {
                    append_utf8(line, text[++i]);
                    continue;
                }
                break; // the closing quote
            }
            append_utf8(line, text[i]);
        }
        ++i;
        if (i < text.size() && text[i] == U',')
            ++i;
        else
            break;
    }
    return line;
}

// How a Windows program's C runtime splits its command line (after the program name): white
// space separates arguments outside double quotes; 2n backslashes before a quote are n and the
// quote opens or closes; 2n+1 are n and a literal quote; other backslashes are literal.
std::vector<std::string> split_windows_arguments(std::string_view line) {
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '\\') {
            std::size_t run = 0;
            while (i < line.size() && line[i] == '\\') {
                ++run;
                ++i;
            }
            in_argument = true;
            if (i < line.size() && line[i] == '"') {
                current.append(run / 2, '\\');
                if (run % 2 == 1) {
                    current.push_back('"');
                    ++i;
                }
            } else {
                current.append(run, '\\');
            }
        } else if (c == '"') {
            quoted = !quoted;
            in_argument = true;
            ++i;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_argument)
                arguments.push_back(std::move(current));
            current.clear();
            in_argument = false;
            ++i;
        } else {
            current.push_back(c);
            in_argument = true;
            ++i;
        }
    }
    if (in_argument)
        arguments.push_back(std::move(current));
    return arguments;
}

TEST(PowerShellText, ElevatedArgumentsReachTheProgramUnchanged) {
    const std::vector<std::vector<std::string>> cases = {
        {"--mode", "fast"},
        {"C:\\Program Files\\Game", "--name=Ann's game"},
        {"", "after an empty one", ""},
        {R"(say "hi")", R"(a"b)", "'", "''", "Ann\u2019s"},
        {R"(C:\my folder\)", R"(C:\trailing\)", R"(\\server\share x)"},
        {"tab\there", "%PATH% & | ^ ; $env:TEMP `n", "Ünïcødé ✓"},
    };
    for (const auto& arguments : cases) {
        const std::string command = elevated_start_command(
            R"(C:\A\app.exe)", arguments, std::nullopt, ElevatedWait::until_started);
        EXPECT_EQ(split_windows_arguments(powershell_argument_list_as_command_line(command)),
                  arguments)
            << command;
    }
}

TEST(HttpsAddress, AcceptsOnlyPlainHttpsAddresses) {
    const std::string longest = "https://velmora.example/" + std::string(2048 - 24, 'a');
    for (const std::string& address :
         {std::string("https://velmora.example/news?id=3#top"), std::string("https://a"),
          std::string("https://velmora.example/spiel/ünï"), longest})
        EXPECT_TRUE(is_openable_https_address(address)) << address;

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
    EXPECT_EQ(start_program(missing, {}, std::nullopt), fail(describe_os_error(2)));
    EXPECT_EQ(run_setup(temp / "setup.exe"), fail(describe_os_error(2)));
}

} // namespace
} // namespace velmora
