// The bridge's decoding of a page call: only the command table's names, and `id` / `key` as text.

#include "src/host/bridge.h"
#include "src/service/commands.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace velmora {
namespace {

// The accepted call of `name` with `argument`: the table's own row, so a call is tied to the row
// whose handler will run it.
CommandCall call_of(std::string_view name, std::string argument) {
    for (const auto& command : command_table()) {
        if (command.name == name)
            return CommandCall{&command, std::move(argument)};
    }
    ADD_FAILURE() << "no row named " << name;
    return {};
}

struct DecodeCase {
    std::string_view name;
    std::string_view args;
    Described<CommandCall> expected;
};

TEST(CommandTable, DecodesArgumentsOrRefusesTheCall) {
    const DecodeCase cases[] = {
        {"overview", "{}", call_of("overview", "")},
        {"overview", "", call_of("overview", "")},
        {"open_data_folder", R"({"id":"ignored"})", call_of("open_data_folder", "")},
        {"refresh_product", R"({"id":"gaming-hub"})", call_of("refresh_product", "gaming-hub")},
        // An id outside the catalogue is the command's business, not the bridge's.
        {"install_product", R"({"id":"","extra":1})", call_of("install_product", "")},
        {"open_link", R"({"key":"website"})", call_of("open_link", "website")},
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
