// The bridge's decoding of a page call: only the eleven names, and `id` / `key` as text.

#include "src/host/bridge.h"
#include "src/lib/command_table.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace velmora {
namespace {

TEST(CommandTable, KnowsExactlyTheElevenCommands) {
    std::vector<std::string_view> names;
    for (const auto& spec : command_table()) {
        names.push_back(spec.name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string_view>{
                  "overview", "refresh_product", "install_product", "cancel_install",
                  "launch_product", "uninstall_product", "open_product_folder", "open_data_folder",
                  "open_link", "check_launcher_update", "install_launcher_update"}));
}

struct DecodeCase {
    std::string_view name;
    std::string_view args;
    Described<CommandCall> expected;
};

TEST(CommandTable, DecodesArgumentsOrRefusesTheCall) {
    const DecodeCase cases[] = {
        {"overview", "{}", CommandCall{CommandName::overview, ""}},
        {"overview", "", CommandCall{CommandName::overview, ""}},
        {"open_data_folder", R"({"id":"ignored"})", CommandCall{CommandName::open_data_folder, ""}},
        {"refresh_product", R"({"id":"gaming-hub"})",
         CommandCall{CommandName::refresh_product, "gaming-hub"}},
        // An id outside the catalogue is the command's business, not the bridge's.
        {"install_product", R"({"id":"","extra":1})",
         CommandCall{CommandName::install_product, ""}},
        {"open_link", R"({"key":"website"})", CommandCall{CommandName::open_link, "website"}},
        {"refresh_product", "{}",
         fail("The command refresh_product needs the argument \"id\" as text.")},
        {"refresh_product", R"({"id":7})",
         fail("The command refresh_product needs the argument \"id\" as text.")},
        {"refresh_product", R"({"id":null})",
         fail("The command refresh_product needs the argument \"id\" as text.")},
        {"open_link", R"({"id":"website"})",
         fail("The command open_link needs the argument \"key\" as text.")},
        {"refresh_product", R"(["gaming-hub"])",
         fail("The arguments of refresh_product must be a JSON object.")},
        {"overview", "{", fail("The arguments of overview must be a JSON object.")},
        {"delete_everything", "{}",
         fail("The launcher has no command named \"delete_everything\".")},
        {"Overview", "{}", fail("The launcher has no command named \"Overview\".")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_command_call(c.name, c.args), c.expected) << c.name << " " << c.args;
    }
}

TEST(CommandTable, QuotesAtMost64CharactersOfAnUnknownName) {
    const std::string e_acute = "\u00e9";
    auto repeated = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    const std::pair<std::string, std::string> cases[] = {
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(65, 'a'), std::string(63, 'a') + "\u2026"},
        {std::string(10 << 20, 'a'), std::string(63, 'a') + "\u2026"},
        // Characters, not bytes: a two-byte letter is never cut in half.
        {repeated(e_acute, 64), repeated(e_acute, 64)},
        {"b" + repeated(e_acute, 70), "b" + repeated(e_acute, 62) + "\u2026"},
    };
    for (const auto& [name, quoted] : cases) {
        EXPECT_EQ(decode_command_call(name, "{}"),
                  fail("The launcher has no command named \"" + quoted + "\"."))
            << name.size();
    }
}

TEST(Bridge, AnswersEvenWhenTheWorkThrows) {
    auto answer = run_guarded([]() -> BridgeAnswer { throw std::runtime_error("boom"); });
    EXPECT_EQ(answer.outcome, BridgeAnswer::Outcome::rejected);
    EXPECT_EQ(answer.text, "Something went wrong in the launcher.");
}

} // namespace
} // namespace velmora
