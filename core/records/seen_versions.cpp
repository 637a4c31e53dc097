#include "core/records/seen_versions.h"

#include "core/json/pretty_writer.h"
#include "core/records/version_compare.h"
#include "core/system/durable_file.h"
#include "core/system/file_ops.h"
#include "core/text/utf.h"

namespace velmora {
namespace {

// Objects in the file nest one level; a little room for a later form.
constexpr std::size_t kSeenVersionsMaxDepth = 8;

// What reading the file gave, and whether a save must set it aside first.
struct LoadedSeenVersions {
    SeenVersions seen;
    bool damaged = false;
    bool unreadable = false;
};

LoadedSeenVersions load(const std::filesystem::path& file) {
    const auto bytes = read_file_if_present(file);
    if (!bytes)
        return {{}, false, true};
    if (!*bytes)
        return {};
    if (!is_valid_utf8(**bytes))
        return {{}, true, false};
    auto seen = parse_seen_versions(**bytes);
    if (!seen)
        return {{}, true, false};
    return {std::move(*seen), false, false};
}

} // namespace

std::expected<SeenVersions, json::ReadError> parse_seen_versions(std::string_view text) {
    SeenVersions seen;
    auto read = json::read_document(text, kSeenVersionsMaxDepth, [&](json::Reader& reader) {
        reader.read_map([&](std::string folder) {
            seen.insert_or_assign(std::move(folder), reader.read_string());
        });
    });
    if (!read)
        return std::unexpected(std::move(read.error()));
    return seen;
}

std::string format_seen_versions(const SeenVersions& seen) {
    std::string out;
    json::PrettyWriter writer(out);
    writer.begin_object();
    for (const auto& [folder, version] : seen) {
        writer.name(folder);
        writer.string(version);
    }
    writer.end_object();
    return out;
}

std::optional<std::string> SeenVersionsLock::admit(const std::filesystem::path& file,
                                                   std::string_view folder,
                                                   std::string_view version) {
    const std::lock_guard held(m_mutex);
    LoadedSeenVersions loaded = load(file);
    const auto earlier = loaded.seen.find(std::string(folder));
    if (earlier != loaded.seen.end()) {
        if (is_newer(earlier->second, version))
            return earlier->second;
        if (!is_newer(version, earlier->second))
            return std::nullopt;
    }
    // A file the system cannot read may hold more than this launcher can see: it is left as is.
    if (loaded.unreadable)
        return std::nullopt;
    loaded.seen.insert_or_assign(std::string(folder), std::string(version));
    // The release is genuine whether or not it could be recorded.
    (void)replace_file_durably(file, format_seen_versions(loaded.seen),
                               loaded.damaged ? OldFile::set_aside : OldFile::replaced);
    return std::nullopt;
}

} // namespace velmora
