// The layout every JSON file written here shares: the state file, the seen-versions record and
// the release tool's manifests are laid out by this writer alone.

#include "core/json/pretty_writer.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace velmora::json {
namespace {

// Each case is a series of writer calls compared with the whole text it should produce. The calls
// name only structure and values; the commas, line breaks and two spaces of indentation per level
// come from the writer. A member is written as a name followed by exactly one value, which may be
// a container.
TEST(PrettyWriter, LaysOutEachShapeForPeopleToRead) {
    struct Case {
        const char* what;
        std::function<void(PrettyWriter&)> write;
        std::string expected;
    };
    const Case cases[] = {
        {"an empty object",
         [](PrettyWriter& writer) {
             writer.begin_object();
             writer.end_object();
         },
         "{}"},
        {"an empty array, either layout",
         [](PrettyWriter& writer) {
             writer.begin_array();
             // Both inner arrays are empty, so the layout asked for makes no difference and each
             // prints as `[]`. Only the outer array, which has items, breaks into lines.
             writer.begin_array(ArrayLayout::one_line);
             writer.end_array();
             writer.strings({}, ArrayLayout::one_item_per_line);
             writer.end_array();
         },
         "[\n  [],\n  []\n]"},
        {"a value alone", [](PrettyWriter& writer) { writer.number(18446744073709551615u); },
         "18446744073709551615"},
        {"members of every kind, nested",
         [](PrettyWriter& writer) {
             writer.begin_object();
             writer.name("text");
             writer.string("a");
             writer.name("count");
             writer.number(0);
             writer.name("yes");
             writer.boolean(true);
             writer.name("no");
             writer.boolean(false);
             writer.name("nothing");
             writer.null();
             writer.name("inner");
             writer.begin_object();
             // This name sits two objects deep and is indented by four spaces. Its own value has
             // no members and closes on the same line.
             writer.name("empty");
             writer.begin_object();
             writer.end_object();
             writer.end_object();
             writer.end_object();
         },
         "{\n  \"text\": \"a\",\n  \"count\": 0,\n  \"yes\": true,\n  \"no\": false,\n"
         "  \"nothing\": null,\n  \"inner\": {\n    \"empty\": {}\n  }\n}"},
        {"items on lines of their own, objects among them",
         [](PrettyWriter& writer) {
             writer.begin_array();
             writer.string("x");
             writer.begin_object();
             writer.name("a");
             // One call writes the complete array, brackets included. Its items lie inside an
             // array, an object and this array, which gives them six spaces.
             writer.strings({"b", "c"}, ArrayLayout::one_item_per_line);
             writer.end_object();
             writer.begin_object();
             writer.end_object();
             writer.end_array();
         },
         "[\n  \"x\",\n  {\n    \"a\": [\n      \"b\",\n      \"c\"\n    ]\n  },\n  {}\n]"},
        {"a one-line array keeps nested containers on its line",
         [](PrettyWriter& writer) {
             writer.begin_object();
             writer.name("args");
             // Items of a one-line array are parted by a comma and a space, and the empty string
             // still takes its place as `""`.
             writer.begin_array(ArrayLayout::one_line);
             writer.string("--a");
             writer.string("");
             writer.strings({"b"}, ArrayLayout::one_line);
             writer.end_array();
             writer.end_object();
         },
         "{\n  \"args\": [\"--a\", \"\", [\"b\"]]\n}"},
        {"names and strings quoted and escaped",
         [](PrettyWriter& writer) {
             writer.begin_object();
             // A name is escaped by the same rules as a value: here a quote, a backslash and a
             // line feed.
             writer.name("q\"\\\n");
             writer.strings({"\t\x01/\xC3\xA9"}, ArrayLayout::one_line);
             writer.end_object();
         },
         "{\n  \"q\\\"\\\\\\n\": [\"\\t\\u0001/\xC3\xA9\"]\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = "before ";
        PrettyWriter writer(out);
        c.write(writer);
        // The writer still exists at this point, so the text must be complete after the last call
        // and may not wait for the destructor.
        EXPECT_EQ(out, "before " + c.expected) << "appended, never replaced";
    }
}

} // namespace
} // namespace velmora::json
