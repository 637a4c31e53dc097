#include "src/service/leftovers.h"

#include "core/placing/aside_folder.h"
#include "core/records/catalog.h"
#include "core/system/file_ops.h"
#include "core/system/path_components.h"
#include "core/text/utf.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace velmora {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStagingSuffix = ".partial";

struct Entry {
    std::string name;
    fs::path path;
    bool is_folder = false;
};

std::vector<Entry> entries_of(const fs::path& folder) {
    std::vector<Entry> entries;
    for (FolderEntry& entry : list_folder(folder).value_or(std::vector<FolderEntry>{}))
        entries.push_back({path_to_utf8(entry.name), folder / entry.name,
                           entry.kind == FolderEntry::Kind::folder});
    return entries;
}

bool named_by_a_record(const fs::path& folder, const std::vector<fs::path>& roots) {
    return std::any_of(roots.begin(), roots.end(),
                       [&](const fs::path& root) { return starts_with_components(root, folder); });
}

// Puts back or removes the aside folders in `folder`; returns the entries that are not asides.
std::vector<Entry> settle_asides(const fs::path& folder, const std::vector<fs::path>& roots) {
    std::map<std::string, std::vector<std::pair<std::uint64_t, fs::path>>> asides;
    std::vector<Entry> others;
    for (Entry& entry : entries_of(folder)) {
        if (auto aside = parse_aside_name(entry.name))
            asides[aside->original].emplace_back(aside->number, std::move(entry.path));
        else
            others.push_back(std::move(entry));
    }
    bool put_back = false;
    for (auto& [original, found] : asides) {
        std::sort(found.begin(), found.end());
        const fs::path original_path = folder / path_from_utf8(original);
        if (!path_exists(original_path) && named_by_a_record(original_path, roots)) {
            // The most recent aside is the copy the record describes; one that cannot be put
            // back now is kept for the next start.
            const fs::path newest = std::move(found.back().second);
            found.pop_back();
            if (rename_path(newest, original_path)) {
                others.push_back({original, original_path, true});
                put_back = true;
            }
        }
        for (const auto& [number, path] : found)
            (void)remove_tree(path);
    }
    // The record names the copies put back: they reach the disk before the caller clears the
    // folders that record does not name.
    if (put_back)
        (void)sync_folder(folder);
    return others;
}

// Which unrecorded folders of a product folder are cleared: staging folders always, version
// folders only when the records are known to be complete (a state file that was read whole).
enum class Unrecorded { staging_only, staging_and_versions };

void clear_unrecorded(const std::vector<Entry>& entries, const std::vector<fs::path>& roots,
                      Unrecorded which) {
    for (const Entry& entry : entries) {
        if (named_by_a_record(entry.path, roots))
            continue;
        // A version folder no record names was placed by an install stopped before it could
        // record it; nothing else puts folders here.
        const bool staging = entry.name.ends_with(kStagingSuffix);
        if (staging || (entry.is_folder && which == Unrecorded::staging_and_versions))
            (void)remove_tree(entry.path);
    }
}

std::vector<fs::path> record_roots(const State& state) {
    std::vector<fs::path> roots;
    roots.reserve(state.installs.size());
    for (const auto& [id, record] : state.installs)
        roots.push_back(path_from_utf8(record.root));
    return roots;
}

} // namespace

void clear_leftovers(const fs::path& data_folder, StateLock& state_file_lock) {
    const LauncherPaths paths{data_folder};
    (void)remove_tree(paths.downloads_folder());

    const LoadedState loaded = state_file_lock.read(paths.state_file());
    if (loaded.condition != StateFileCondition::missing &&
        loaded.condition != StateFileCondition::sound)
        return;
    // The state file cannot change meanwhile: no command runs before the setup step ends.
    const std::vector<fs::path> roots = record_roots(loaded.state);
    // Without a state file there may be copies whose record was lost: those are left alone.
    const Unrecorded which = loaded.condition == StateFileCondition::sound
                                 ? Unrecorded::staging_and_versions
                                 : Unrecorded::staging_only;
    for (const Entry& product : settle_asides(paths.apps_folder(), roots)) {
        if (product.is_folder)
            clear_unrecorded(settle_asides(product.path, roots), roots, which);
    }
}

} // namespace velmora
