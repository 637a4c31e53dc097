#pragma once

// The JSON shapes the service sends to the page. Members are written in the order listed, every
// member is always present (null when it has no value) and counts are plain unsigned integers.

#include "core/progress.h"
#include "core/records/manifest.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

enum class Availability { unknown, available, unpublished, unreachable };

struct LatestBuild {
    std::string version;
    std::uint64_t size_bytes = 0;
    std::optional<std::string> released_at;
    PackageKind kind = PackageKind::archive;
    bool code_signed = false;

    friend bool operator==(const LatestBuild&, const LatestBuild&) = default;
};

struct InstalledCopy {
    std::optional<std::string> version;
    std::optional<std::string> location;
    bool managed = false;
    bool can_launch = false;

    friend bool operator==(const InstalledCopy&, const InstalledCopy&) = default;
};

struct ProductStatus {
    std::string id;
    Availability availability = Availability::unknown;
    std::optional<std::string> message;
    std::optional<LatestBuild> latest;
    std::optional<InstalledCopy> installed;
    bool update_available = false;

    friend bool operator==(const ProductStatus&, const ProductStatus&) = default;
};

struct Overview {
    std::string launcher_version;
    std::string data_folder;
    std::vector<ProductStatus> products;
};

struct LauncherUpdate {
    std::string version;
    std::uint64_t size_bytes = 0;
};

inline constexpr std::string_view kInstallProgressEvent = "install-progress";

using Json = nlohmann::ordered_json;

Json to_json(const LatestBuild& latest);
Json to_json(const InstalledCopy& installed);
Json to_json(const ProductStatus& status);
Json to_json(const Overview& overview);
Json to_json(const InstallProgress& progress);
Json to_json(const LauncherUpdate& update);

// The JSON text of a value, compact. Text that is not valid UTF-8 is written with U+FFFD in
// place of each bad sequence, so writing never fails.
std::string json_text(const Json& value);

} // namespace velmora
