#pragma once

// The strict JSON reader behind the state file and the release manifest. It reads straight into
// typed records (no document tree), refuses what a lenient reader would let through (duplicate
// members, wrong types, trailing text, deep nesting) and describes the first problem in the one
// form people see: "{description} at line {L} column {C}".
//
// Positions count from 1 for lines; a column counts the bytes of its line that lie before the
// point where reading stopped, so it is 0 when nothing of the line was read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::json {

struct ReadError {
    std::string description;
    std::size_t line = 1;
    std::size_t column = 0;

    // "{description} at line {line} column {column}"
    std::string text() const;

    friend bool operator==(const ReadError&, const ReadError&) = default;
};

// One member of a record. `required` members must be present when the record is written as an
// object; when it is written as an array, every value up to the last required one must be there.
struct Field {
    std::string_view name;
    bool required = false;
};

// A record that may be written as an object (members by name, unknown ones ignored) or as an
// array of its values in field order (trailing optional values left off).
struct RecordShape {
    std::string_view name; // "RawAsset": named in "expected struct RawAsset"
    std::span<const Field> fields;
};

// Reads values from one text. Every method reads exactly one value (skipping white space before
// it) or fails; a failure unwinds to read_document, which returns it as a ReadError. So callers
// write the happy path only, and the reader never leaves a half-read value behind.
class Reader {
public:
    Reader(std::string_view text, std::size_t max_depth);

    std::string read_string();
    std::optional<std::string> read_optional_string(); // null reads as nothing
    bool read_bool();
    std::optional<bool> read_optional_bool();
    // A non-negative integer without fraction or exponent that fits 64 bits.
    std::uint64_t read_u64();
    std::vector<std::string> read_string_list();
    std::optional<std::vector<std::string>> read_optional_string_list();
    // Reads and discards any value; its nesting still counts against the depth limit.
    void skip_value();

    // An object whose keys are free text; `read_value` reads the value of each key in order.
    void read_map(const std::function<void(std::string key)>& read_value);
    // A record; `read_field` reads the value of the field with that index.
    void read_record(const RecordShape& shape, const std::function<void(std::size_t)>& read_field);

    // Only white space may follow the top-level value.
    void finish();

private:
    struct Number;

    std::optional<char> peek_after_space();
    char peek_value_start();
    [[noreturn]] void fail_at(std::size_t index, std::string description) const;
    [[noreturn]] void fail_here(std::string description) const;
    [[noreturn]] void fail_at_peek(std::string description) const;
    [[noreturn]] void fail_invalid_type(std::string_view expected);

    void enter_container();
    void leave_container() { --m_depth; }
    bool next_element(bool& first);
    void end_list();
    bool next_key(bool& first, std::string& key);
    void read_colon();
    void end_object();

    void read_literal(std::string_view rest);
    std::string read_string_body();
    void read_escape(std::string& out);
    std::uint16_t read_hex4();
    Number read_number();
    void read_record_array(const RecordShape& shape,
                           const std::function<void(std::size_t)>& read_field);
    void read_record_object(const RecordShape& shape,
                            const std::function<void(std::size_t)>& read_field);

    std::string_view m_text;
    std::size_t m_index = 0;
    std::size_t m_depth = 0;
    std::size_t m_max_depth;
};

// One field of a record bound to the code that reads its value into the record: a table of these
// binds every field by its name, so inserting a field never shifts what the others read. The
// table's order is the order of the record's array form.
template <class Record>
struct BoundField {
    std::string_view name;
    bool required = false;
    void (*read)(Reader&, Record&);
};

// Reads a record named `name` (as in "expected struct {name}") into `record` through its table of
// bound fields.
template <class Record, std::size_t Count>
void read_bound_record(Reader& reader, std::string_view name,
                       const std::array<BoundField<Record>, Count>& fields, Record& record) {
    std::array<Field, Count> shape_fields;
    for (std::size_t i = 0; i < Count; ++i)
        shape_fields[i] = Field{fields[i].name, fields[i].required};
    reader.read_record(RecordShape{name, shape_fields},
                       [&](std::size_t index) { fields[index].read(reader, record); });
}

// Reads one JSON text: `read_top_value` reads the top-level value through the Reader, then only
// white space may follow. Arrays and objects may nest at most `max_depth` levels.
std::expected<void, ReadError> read_document(std::string_view text, std::size_t max_depth,
                                             const std::function<void(Reader&)>& read_top_value);

} // namespace velmora::json
