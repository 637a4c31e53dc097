/*
 * Answers what is installed and what is published by joining two separate readings. A fetch result
 * is flattened into one of three outcomes, the local copy is looked up in the state file and then
 * in the registry, and build_status puts the two together. The whole-catalogue answer passes no
 * outcome and so does not wait for the bucket, while the single-product answers fetch first and
 * look at the machine afterwards.
 */
#include "src/service/status.h"

#include "core/records/state_store.h"
#include "core/records/version_compare.h"
#include "core/system/detect.h"
#include "core/system/path_components.h"
#include "core/text/utf.h"
#include "src/service/checked_release.h"
#include "src/service/early_releases.h"
#include "src/service/product_sentences.h"

#include <system_error>

namespace velmora {
namespace {

std::optional<InstalledCopy> managed_copy(const LauncherPaths& paths, const InstallRecord& record) {
    auto root = path_from_utf8(record.root);
    // With an error_code the file system calls return false on failure instead of throwing, so a
    // folder that cannot be examined counts as absent.
    std::error_code error;
    if (!starts_with_components(root, paths.apps_folder()) ||
        !std::filesystem::is_directory(root, error)) {
        return std::nullopt;
    }
    bool can_launch = false;
    // A record without a launch path, or one whose program file is gone, still gives an installed
    // copy. It is only reported as one that cannot be launched.
    if (record.launch) {
        can_launch = std::filesystem::is_regular_file(root / path_from_utf8(*record.launch), error);
    }
    return InstalledCopy{record.version, record.root, true, can_launch};
}

// The third value tells the two sources apart: true from managed_copy, false here.
InstalledCopy registry_copy(const DetectedCopy& detected) {
    std::optional<std::string> location;
    if (detected.install_location) {
        location = path_to_utf8(*detected.install_location);
    }
    return InstalledCopy{detected.version, location, false, detected.program.has_value()};
}

// Unwraps two layers. The outer one holds either an error sentence or an answer, and the answer
// itself is empty when nothing is published, so the release is reached only after both tests.
ManifestOutcome outcome_of(CheckedRelease fetched) {
    if (!fetched) {
        return std::move(fetched.error());
    }
    if (!*fetched) {
        return NotPublished{};
    }
    return std::move(**fetched);
}

LatestBuild latest_build(const Release& release) {
    return LatestBuild{release.version, release.size_bytes, release.released_at, release.kind,
                       release.code_signed};
}

// The installed copy as `state`, one reading of the state file, and the registry show it.
std::optional<InstalledCopy> installed_copy_in(const LauncherPaths& paths, const State& state,
                                               const ProductEntry& product) {
    // A record that managed_copy turns down does not end the search: the registry may still know
    // the product.
    if (const auto* record = state.find(std::string(product.id))) {
        if (auto copy = managed_copy(paths, *record)) {
            return copy;
        }
    }
    if (auto detected = detect_installed(product.registry_match_names)) {
        return registry_copy(*detected);
    }
    return std::nullopt;
}

} // namespace

std::optional<InstalledCopy> installed_copy(const AppState& state, const ProductEntry& product) {
    LauncherPaths paths{state.data_folder};
    return installed_copy_in(paths, state.state_file_lock->load(paths.state_file()), product);
}

ProductStatus build_status(const ProductEntry& product, std::optional<InstalledCopy> installed,
                           const ManifestOutcome* outcome) {
    ProductStatus status;
    status.id = std::string(product.id);
    status.installed = std::move(installed);
    // A null outcome leaves availability at its default and `latest` empty, which also makes
    // update_available false below.
    if (outcome) {
        if (const auto* release = std::get_if<Release>(outcome)) {
            status.availability = Availability::available;
            status.latest = latest_build(*release);
        } else if (std::holds_alternative<NotPublished>(*outcome)) {
            status.availability = Availability::unpublished;
        } else {
            status.availability = Availability::unreachable;
            status.message = std::get<std::string>(*outcome);
        }
    }
    // The order of the tests guards the dereferences after them. Without a published release, an
    // installed copy or a known installed version there is nothing to compare, and the result is
    // false.
    status.update_available = status.latest && status.installed && status.installed->version &&
                              is_newer(status.latest->version, *status.installed->version);
    return status;
}

ProductStatus product_status(const AppState& state, const ProductEntry& product) {
    auto outcome = outcome_of(fetch_checked_release(state, product.bucket_folder));
    return build_status(product, installed_copy(state, product), &outcome);
}

Overview overview(const AppState& state) {
    Overview result;
    result.launcher_version = state.launcher_version;
    result.data_folder = path_to_utf8(state.data_folder);
    // One reading of the state file for every product, so the statuses agree with each other.
    LauncherPaths paths{state.data_folder};
    const State snapshot = state.state_file_lock->load(paths.state_file());
    for (const auto& product : catalog()) {
        result.products.push_back(
            build_status(product, installed_copy_in(paths, snapshot, product), nullptr));
    }
    return result;
}

Described<ProductStatus> refresh_product(const AppState& state, std::string_view id) {
    auto product = find_product(id);
    if (!product) {
        return fail(std::string(sentences::kUnknownProduct));
    }
    // The first refresh of a product may take the answer of the fetch begun at start-up.
    auto outcome = outcome_of(first_checked_release(state, product->bucket_folder));
    return build_status(*product, installed_copy(state, *product), &outcome);
}

} // namespace velmora
