/*
 * Loads the install records from a JSON file into a State and writes the whole State back. Each
 * read also yields a condition, and saving depends on it: an unreadable file stops the save, a
 * damaged one is set aside, and otherwise the file is replaced. The free functions take no lock;
 * StateLock wraps them in one mutex, so its members can call them without locking twice.
 */
#include "core/records/state_store.h"

#include "core/json/pretty_writer.h"
#include "core/system/durable_file.h"
#include "core/system/file_ops.h"
#include "core/text/utf.h"

#include <array>

namespace velmora {
namespace fs = std::filesystem;

// --- the State in memory

const InstallRecord* State::find(const std::string& id) const {
    // The pointer leads into the map. Adding other ids leaves it valid, put on the same id changes
    // the record behind it, and take ends its life.
    const auto found = installs.find(id);
    return found == installs.end() ? nullptr : &found->second;
}

void State::put(const std::string& id, InstallRecord record) {
    installs.insert_or_assign(id, std::move(record));
}

std::optional<InstallRecord> State::take(const std::string& id) {
    // Extracting the node removes the entry and lets the record be moved out instead of copied. A
    // second take of the same id gives nothing.
    auto node = installs.extract(id);
    if (node.empty())
        return std::nullopt;
    return std::move(node.mapped());
}

// --- reading

namespace {

using RecordField = json::BoundField<InstallRecord>;
// Version and root are the required fields. The others keep the struct's defaults when absent, so
// a record without installed_at reads as 0.
constexpr std::array kRecordFields{
    RecordField{"version", true,
                [](json::Reader& r, InstallRecord& i) { i.version = r.read_string(); }},
    RecordField{"root", true, [](json::Reader& r, InstallRecord& i) { i.root = r.read_string(); }},
    RecordField{"launch", false,
                [](json::Reader& r, InstallRecord& i) { i.launch = r.read_optional_string(); }},
    RecordField{"launch_args", false,
                [](json::Reader& r, InstallRecord& i) { i.launch_args = r.read_string_list(); }},
    RecordField{"installed_at", false,
                [](json::Reader& r, InstallRecord& i) { i.installed_at = r.read_u64(); }},
};

InstallRecord read_record(json::Reader& reader) {
    InstallRecord record;
    json::read_bound_record(reader, "InstallRecord", kRecordFields, record);
    return record;
}

// A later record under the same id replaces the earlier one.
void read_installs(json::Reader& reader, State& state) {
    reader.read_map([&](const std::string& id) { state.put(id, read_record(reader)); });
}

// The installs field is optional, so an empty JSON object is a sound State with no records.
constexpr std::array kStateFields{json::BoundField<State>{"installs", false, read_installs}};

} // namespace

std::expected<State, json::ReadError> parse_state(std::string_view text) {
    State state;
    auto read = json::read_document(text, kStateMaxDepth, [&](json::Reader& reader) {
        json::read_bound_record(reader, "State", kStateFields, state);
    });
    if (!read)
        return std::unexpected(std::move(read.error()));
    return state;
}

LoadedState read_state_file(const fs::path& state_file) {
    // The result has two layers: a failed read means the system refused the file, while a
    // successful read with no contents means there is no file.
    auto bytes = read_file_if_present(state_file);
    if (!bytes)
        return {State{}, StateFileCondition::unreadable, std::move(bytes.error())};
    const std::optional<std::string>& contents = *bytes;
    if (!contents)
        return {State{}, StateFileCondition::missing, {}};
    if (!is_valid_utf8(*contents))
        return {State{}, StateFileCondition::damaged, {}};
    auto state = parse_state(*contents);
    // The parser's description is dropped here; callers learn only that the file is damaged.
    if (!state)
        return {State{}, StateFileCondition::damaged, {}};
    return {std::move(*state), StateFileCondition::sound, {}};
}

State load_state(const fs::path& state_file) {
    return read_state_file(state_file).state;
}

// --- writing

namespace {

void write_record(json::PrettyWriter& writer, const InstallRecord& record) {
    writer.begin_object();
    writer.name("version");
    writer.string(record.version);
    writer.name("root");
    writer.string(record.root);
    writer.name("launch");
    // An unset launch is written as null, so every record carries the same five keys.
    if (record.launch)
        writer.string(*record.launch);
    else
        writer.null();
    writer.name("launch_args");
    writer.strings(record.launch_args, json::ArrayLayout::one_item_per_line);
    writer.name("installed_at");
    writer.number(record.installed_at);
    writer.end_object();
}

// Saving over a file whose condition is known from the load before it.
Described<void> save_over(const fs::path& state_file, const State& state,
                          const LoadedState& before) {
    if (before.condition == StateFileCondition::unreadable)
        return fail(before.error);
    // A missing file takes the plain replace path too, as there is nothing to set aside.
    const OldFile old_file =
        before.condition == StateFileCondition::damaged ? OldFile::set_aside : OldFile::replaced;
    return replace_file_durably(state_file, format_state(state), old_file);
}

} // namespace

std::string format_state(const State& state) {
    std::string out;
    json::PrettyWriter writer(out);
    writer.begin_object();
    writer.name("installs");
    writer.begin_object();
    // The map's order fixes the order of records, so equal States give identical text.
    for (const auto& [id, record] : state.installs) {
        writer.name(id);
        write_record(writer, record);
    }
    writer.end_object();
    writer.end_object();
    return out;
}

Described<void> save_state(const fs::path& state_file, const State& state) {
    // The file is read again only to learn its condition; the State found in it is discarded and
    // replaced by the given one.
    return save_over(state_file, state, read_state_file(state_file));
}

State StateLock::load(const fs::path& state_file) {
    const auto held = hold();
    return load_state(state_file);
}

LoadedState StateLock::read(const fs::path& state_file) {
    const auto held = hold();
    return read_state_file(state_file);
}

Described<void> StateLock::change(const fs::path& state_file,
                                  const std::function<bool(State&)>& change) {
    // Held until return, so the callback runs under the mutex. It must not call this StateLock
    // again, because the mutex is not recursive.
    const auto held = hold();
    LoadedState loaded = read_state_file(state_file);
    if (loaded.condition == StateFileCondition::unreadable)
        return fail(std::move(loaded.error));
    // Returning false counts as success and discards any edits. For a missing or damaged file the
    // callback starts from an empty State.
    if (!change(loaded.state))
        return {};
    // Passing on the condition from the load above avoids a second read, and the lock keeps other
    // users of this StateLock from changing the file in between.
    return save_over(state_file, loaded.state, loaded);
}

} // namespace velmora
