/*
 * Checks the splitting of a relative name into components, and the refusal of names that would
 * leave the folder or that Windows would not store as given. Accepted names are compared component
 * by component, refused ones only for the failure. The last test covers the form in which a name
 * is shown to people.
 */
#include "core/placing/enclosed_name.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Components = std::vector<std::string>;

// Both slashes separate, empty and `.` components vanish, and `..` removes the component before
// it: `a/b/../../c` collects a and b, drops both and ends as c. An empty name succeeds with no
// components, so success alone does not mean there is a file to write. Names such as `COM10` and
// `CONSOLE.txt` only resemble devices and are kept.
TEST(EnclosedName, KeepsNamesInsideTheFolder) {
    const struct {
        std::string_view name;
        Components components;
    } cases[] = {
        {"a.txt", {"a.txt"}},
        {"bin/app.exe", {"bin", "app.exe"}},
        {"bin\\app.exe", {"bin", "app.exe"}},
        {"folder/", {"folder"}},
        {"folder\\", {"folder"}},
        {"folder/../file.txt", {"file.txt"}},
        {"a/./b//c", {"a", "b", "c"}},
        {"./a.txt", {"a.txt"}},
        {"a/b/../../c", {"c"}},
        {"", {}},
        {".", {}},
        {"..a/b..c/.d", {"..a", "b..c", ".d"}},
        {"CONSOLE.txt", {"CONSOLE.txt"}},
        {"COM10", {"COM10"}},
        {"LPT/x", {"LPT", "x"}},
        {"nul-file", {"nul-file"}},
        {"z\xC3\xB6.txt", {"z\xC3\xB6.txt"}},
        {"COM\xC2\xB9x", {"COM\xC2\xB9x"}},
        {"COM\xC2\xB4", {"COM\xC2\xB4"}}, // an acute accent is no digit
        {"CONIN", {"CONIN"}},
        {"del\x7f", {"del\x7f"}},
    };
    for (const auto& c : cases) {
        const auto components = enclosed_name_components(c.name);
        ASSERT_TRUE(components) << c.name;
        EXPECT_EQ(*components, c.components) << c.name;
    }
}

// A `..` with nothing left to remove is refused at once: in `a/../../b` the first one removes a
// and the second has no component to take.
TEST(EnclosedName, RefusesNamesThatEscapeOrThatWindowsWouldNotTakeAsPlainFiles) {
    using namespace std::string_view_literals;
    // The `sv` suffix keeps the length of the literal. Without it `a\0b` would end at the zero
    // byte and be tested as the harmless name `a`.
    const std::string_view names[] = {
        // escaping
        "../a.txt",
        "..\\a.txt",
        "..",
        "a/../../b",
        "a\\..\\..\\b",
        "a/b/../../../c",
        "/etc/passwd",
        "\\Windows\\x",
        "//server/share/x",
        "\\\\server\\share\\x",
        "\\\\?\\C:\\x",
        "C:\\x",
        "c:/x",
        "C:x",
        "a\0b"sv,
        "a/\0/b"sv,
        // Windows device names, any case, with an extension or trailing spaces
        "CON",
        "con",
        "bin/Prn.txt",
        "AUX.tar.gz",
        "NUL ",
        "nul .txt",
        "COM0",
        "com9.log",
        "LPT1",
        "lpt9.x",
        "dir/CON/file",
        "COM\xC2\xB9",      // superscript one
        "lpt\xC2\xB2.txt",  // superscript two
        "bin/COM\xC2\xB3 ", // superscript three
        "CONIN$",
        "conout$.log",
        // characters no Windows file name holds, in any component
        "a<b",
        "dir/b>c",
        "p|q",
        "what?",
        "bin/*.exe",
        "say\"hi\"",
        "tab\there/x",
        "x/line\nbreak",
        "bell\x07",
        "esc\x1f",
        // alternate data streams and names Windows would change
        "file:stream",
        "bin/app.exe:$DATA",
        "folder./x",
        "name.",
        "name ",
        "a/b /c",
        "...",
    };
    for (const std::string_view name : names)
        EXPECT_FALSE(enclosed_name_components(name)) << name;
}

TEST(EnclosedName, PrintsControlCharactersEscaped) {
    using namespace std::string_view_literals;
    EXPECT_EQ(printable_name("a\0b/\x01\x1f\x7f"sv), "a\\u0000b/\\u0001\\u001f\\u007f");
    // Backslashes and quotes stay as they are, so the result is meant for reading and cannot be
    // turned back into the name with certainty.
    EXPECT_EQ(printable_name("plain z\xC3\xB6 \\ \"q\""), "plain z\xC3\xB6 \\ \"q\"");
}

} // namespace
} // namespace velmora
