#pragma once

// The built-in product catalogue and the per-user data folder with the paths derived from it.
// Nothing here touches the file system: the other modules create, read and delete these paths.

#include "core/failure.h"
#include "core/system/environment.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace velmora {

struct ProductEntry {
    std::string_view id;
    std::string_view display_name;
    std::string_view bucket_folder;
    // The names under which the product's own setup registers it with Windows.
    std::span<const std::string_view> registry_match_names;
};

// The id of the launcher's own release, its update job and its progress events. It is reserved:
// no catalogue product has it, and find_product refuses it.
inline constexpr std::string_view kLauncherId = "launcher";

// Every product, in the order the library shows them.
std::span<const ProductEntry> catalog();

// The product whose id equals `id` byte for byte, or none (the commands say "Unknown product.").
std::optional<ProductEntry> find_product(std::string_view id);

inline constexpr std::string_view kNoDataFolder =
    "the local application data folder could not be found";

// {base}/Velmora/Launcher, where base is LOCALAPPDATA, else XDG_DATA_HOME, else
// HOME/.local/share; empty values count as unset. Fails with kNoDataFolder.
Described<std::filesystem::path> resolve_data_folder(const EnvironmentLookup& env);
Described<std::filesystem::path> resolve_data_folder();

// Paths derived from the data folder. Ids are catalogue ids and versions are validated safe
// names, so every derived path stays inside the data folder.
struct LauncherPaths {
    std::filesystem::path data_folder;

    std::filesystem::path state_file() const;
    std::filesystem::path seen_versions_file() const;
    std::filesystem::path apps_folder() const;
    std::filesystem::path product_folder(std::string_view id) const;
    std::filesystem::path version_folder(std::string_view id, std::string_view version) const;
    std::filesystem::path staging_folder(std::string_view id, std::string_view version) const;
    std::filesystem::path downloads_folder() const;
};

} // namespace velmora
