/*
 * Appends JSON to the output while m_open, a stack of the open containers, decides on commas and
 * line breaks. Each value and each member name passes through before_value, which writes the
 * separator due before it. m_named tells the value after a name that it needs none.
 */
#include "core/json/pretty_writer.h"

#include "core/json/writer.h"

namespace velmora::json {

void PrettyWriter::begin_object() {
    begin('{', false);
}

void PrettyWriter::end_object() {
    end('}');
}

void PrettyWriter::begin_array(ArrayLayout layout) {
    begin('[', layout == ArrayLayout::one_line);
}

void PrettyWriter::end_array() {
    end(']');
}

void PrettyWriter::name(std::string_view member) {
    before_value();
    append_quoted(m_out, member);
    m_out += ": ";
    // Set only now, because before_value above would take the flag as its own and leave out the
    // separator before the name.
    m_named = true;
}

void PrettyWriter::string(std::string_view text) {
    before_value();
    append_quoted(m_out, text);
}

void PrettyWriter::number(std::uint64_t value) {
    before_value();
    m_out += std::to_string(value);
}

void PrettyWriter::boolean(bool value) {
    before_value();
    m_out += value ? "true" : "false";
}

void PrettyWriter::null() {
    before_value();
    m_out += "null";
}

void PrettyWriter::strings(const std::vector<std::string>& items, ArrayLayout layout) {
    begin_array(layout);
    for (const std::string& item : items)
        string(item);
    end_array();
}

// A member's value follows its name on the same line; anything else inside a container starts
// an item of its own.
void PrettyWriter::before_value() {
    if (m_named) {
        m_named = false;
        return;
    }
    if (m_open.empty())
        return;
    Level& level = m_open.back();
    if (!level.empty)
        m_out += level.one_line ? ", " : ",";
    if (!level.one_line)
        new_line(m_open.size());
    level.empty = false;
}

void PrettyWriter::begin(char bracket, bool one_line) {
    // The container is an item of its parent, so its separator must be written before its own
    // level is pushed.
    before_value();
    m_out += bracket;
    m_open.push_back(Level{.one_line = one_line});
}

void PrettyWriter::end(char bracket) {
    const Level closed = m_open.back();
    m_open.pop_back();
    // The level is already popped, so the bracket is indented by the containers still open; an
    // empty one closes at once as {} or [].
    if (!closed.empty && !closed.one_line)
        new_line(m_open.size());
    m_out += bracket;
}

void PrettyWriter::new_line(std::size_t depth) {
    m_out += '\n';
    m_out.append(depth * 2, ' ');
}

} // namespace velmora::json
