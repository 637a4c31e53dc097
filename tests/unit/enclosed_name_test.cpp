/*
 * Checks how an archive-style name is split into the components of a path that stays below its
 * folder, or refused. One table lists names with the components they must give, the other names
 * that must give no result. Near misses such as COM10 and COM0 are split between the two, so a
 * change to a rule should be checked against both.
 */
#include "core/enclosed_name.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Components = std::vector<std::string>;

TEST(EnclosedName, KeepsNamesInsideTheFolder) {
    // Both slashes separate, and ".." removes the component before it: a/b/../../c drops b, then
    // a, and leaves c. An empty name or "." succeeds with no components, which differs from a
    // refusal. A trailing slash leaves no trace in the result.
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
    };
    for (const auto& c : cases) {
        const auto components = enclosed_name_components(c.name);
        // Stops the test here, since reading the components of a refused name would be undefined.
        ASSERT_TRUE(components) << c.name;
        EXPECT_EQ(*components, c.components) << c.name;
    }
}

TEST(EnclosedName, RefusesNamesThatEscapeOrThatWindowsWouldNotTakeAsPlainFiles) {
    using namespace std::string_view_literals;
    // A ".." with nothing left to remove is refused, as the third one in a/b/../../../c. The sv
    // suffix keeps the NUL bytes; as a plain literal "a\0b" would end at the NUL and become the
    // valid name "a".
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

} // namespace
} // namespace velmora
