/*
 * Holds the fixed product table and derives the launcher's per-user paths from one data folder.
 * Lookups hand out views into constants that live as long as the program, so callers may keep the
 * results. The data folder is chosen from environment variables through a lookup the caller can
 * supply, and the path members then only join names onto it, one built on another.
 */
#include "core/records/catalog.h"

#include "core/text/utf.h"

#include <array>

namespace velmora {
namespace {

constexpr std::array<std::string_view, 1> kEngineNames{"Tavelle Engine"};
constexpr std::array<std::string_view, 1> kZerithNames{"Tavelle Zerith"};
constexpr std::array<std::string_view, 1> kHubNames{"Orvanta"};

// Each entry's last field is a span over one of the arrays above, so those must keep static
// storage. The bucket folder can differ from the id, as "pc-module" does for "gaming-hub", so the
// two are not interchangeable.
constexpr std::array<ProductEntry, 3> kCatalog{{
    {"tavelle-engine", "Tavelle Engine", "tavelle-engine", kEngineNames},
    {"tavelle-zerith", "Tavelle Zerith IDE", "tavelle-zerith", kZerithNames},
    // The hub's bucket folder predates its product id.
    {"gaming-hub", "Orvanta Gaming Hub", "pc-module", kHubNames},
}};

} // namespace

std::span<const ProductEntry> catalog() {
    return kCatalog;
}

std::optional<ProductEntry> find_product(std::string_view id) {
    for (const ProductEntry& entry : kCatalog)
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

Described<std::filesystem::path> resolve_data_folder(const EnvironmentLookup& env) {
    std::filesystem::path base;
    if (auto local = non_empty(env, "LOCALAPPDATA")) {
        base = path_from_utf8(*local);
    } else if (auto xdg = non_empty(env, "XDG_DATA_HOME")) {
        base = path_from_utf8(*xdg);
    } else if (auto home = non_empty(env, "HOME")) {
        // With only HOME=/home/u set, the result is /home/u/.local/share/Velmora/Launcher.
        base = path_from_utf8(*home) / ".local" / "share";
    } else {
        return fail(std::string(kNoDataFolder));
    }
    return base / "Velmora" / "Launcher";
}

Described<std::filesystem::path> resolve_data_folder() {
    return resolve_data_folder(process_environment());
}

std::filesystem::path LauncherPaths::state_file() const {
    return data_folder / "state.json";
}

std::filesystem::path LauncherPaths::seen_versions_file() const {
    return data_folder / "seen_versions.json";
}

std::filesystem::path LauncherPaths::apps_folder() const {
    return data_folder / "apps";
}

std::filesystem::path LauncherPaths::product_folder(std::string_view id) const {
    return apps_folder() / path_from_utf8(id);
}

std::filesystem::path LauncherPaths::version_folder(std::string_view id,
                                                    std::string_view version) const {
    return product_folder(id) / path_from_utf8(version);
}

std::filesystem::path LauncherPaths::staging_folder(std::string_view id,
                                                    std::string_view version) const {
    // The suffix joins the version text before it becomes a path, so "1.2.0" gives the sibling
    // folder "1.2.0.partial", not a child of the version folder.
    return product_folder(id) / path_from_utf8(std::string(version) + ".partial");
}

std::filesystem::path LauncherPaths::downloads_folder() const {
    return data_folder / "downloads";
}

} // namespace velmora
