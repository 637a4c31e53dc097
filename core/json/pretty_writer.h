#pragma once

// JSON text laid out for people to read, the one layout of every JSON file the launcher and its
// tools write: each member of an object and each item of an array on a line of its own, indented
// two spaces per level, ": " after a name and "," at the end of every line but the last of its
// container; an empty container as {} or []. An array may instead keep its items on one line,
// ", " between them. Strings are written by append_quoted. No line break follows the last brace.
//
// The writer appends to a string it does not own and checks nothing: the caller writes one value
// at the top, names each member of an object before its value (and only there), and closes what
// it opens, in order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::json {

enum class ArrayLayout {
    one_item_per_line,
    one_line, // ["a", "b"]
};

class PrettyWriter {
public:
    explicit PrettyWriter(std::string& out) : m_out(out) {}

    void begin_object();
    void end_object();
    void begin_array(ArrayLayout layout = ArrayLayout::one_item_per_line);
    void end_array();

    // Starts the next member of the open object; its value follows.
    void name(std::string_view member);

    void string(std::string_view text);
    void number(std::uint64_t value);
    void boolean(bool value);
    void null();

    // A whole array of strings.
    void strings(const std::vector<std::string>& items, ArrayLayout layout);

private:
    struct Level {
        bool one_line = false;
        bool empty = true;
    };

    void before_value();
    void begin(char bracket, bool one_line);
    void end(char bracket);
    void new_line(std::size_t depth);

    std::string& m_out;
    std::vector<Level> m_open;
    bool m_named = false; // a member's name is written and its value is next
};

} // namespace velmora::json
