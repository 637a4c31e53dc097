#include "src/service/install.h"

#include "core/placing/unpack.h"
#include "core/records/catalog.h"
#include "core/records/state_store.h"
#include "core/records/version_compare.h"
#include "core/system/file_ops.h"
#include "core/system/process.h"
#include "core/text/utf.h"
#include "src/net/release_client.h"
#include "src/service/checked_release.h"
#include "src/service/executable_permission.h"
#include "src/service/install_jobs.h"
#include "src/service/product_sentences.h"
#include "src/service/progress_events.h"
#include "src/service/prune_versions.h"
#include "src/service/release_download.h"
#include "src/service/setup_signature.h"
#include "src/service/status.h"

#include <chrono>
#include <optional>

namespace velmora {
namespace {

using namespace sentences;

std::uint64_t seconds_since_1970() {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Runs the downloaded setup program and waits until it has closed. Whatever exit code it returns
// counts as done: the user may have closed it early, which the refreshed status shows.
Described<void> run_setup_package(ProgressSink& progress, std::string_view id,
                                  const std::filesystem::path& package) {
    progress.report({std::string(id), InstallPhase::installing, 0, 0});
    std::optional<Described<ExitOutcome>> outcome;
    try {
        allow_execution(package);
        outcome = run_setup(package);
    } catch (const std::exception&) {
        // The work ended without a result; answered below once the package is gone.
    }
    discard_download(package);
    if (!outcome)
        return fail(std::string(kSetupNotStarted));
    if (!*outcome)
        return fail(setup_not_started(outcome->error()));
    return {};
}

// Unpacks the archive into the version folder, records the install and prunes older versions.
// A cancel ends the wait for a folder that another program holds.
Described<void> install_archive(const AppState& state, ProgressSink& progress,
                                const ProductEntry& product, const Release& release,
                                const std::filesystem::path& package, const CancelFlag& cancel) {
    LauncherPaths paths{state.data_folder};
    auto product_folder = paths.product_folder(product.id);
    auto version_folder = paths.version_folder(product.id, release.version);
    auto staging_folder = paths.staging_folder(product.id, release.version);

    std::optional<std::expected<std::filesystem::path, PlacingError>> unpacked;
    try {
        unpacked = unpack_and_place(UnpackRequest{std::string(product.id), package, staging_folder,
                                                  version_folder, &cancel},
                                    progress);
    } catch (const std::exception&) {
        // The work ended without a result; the staging folder stays as it was left.
    }
    discard_download(package);
    if (!unpacked)
        return fail(std::string(kBuildNotUnpacked));
    if (!*unpacked) {
        (void)remove_tree(staging_folder);
        return fail(sentences::placing_sentence(unpacked->error()));
    }

    InstallRecord record{
        .version = release.version,
        .root = path_to_utf8(**unpacked),
        .launch = release.launch,
        .launch_args = release.launch_args,
        .installed_at = seconds_since_1970(),
    };
    auto saved = state.state_file_lock->change(paths.state_file(), [&](State& file) {
        file.put(std::string(product.id), std::move(record));
        return true;
    });
    // Nothing is undone when the record cannot be written: the new build and the older ones stay,
    // and the earlier record keeps pointing at a build that is still there.
    if (!saved)
        return fail(install_not_recorded(saved.error()));

    prune_other_versions(product_folder, version_folder);
    return {};
}

// An install replaces the managed copy it finds: never with an older build than that copy, as
// the launcher offers no command that asks for an exact older version.
Described<void> refuse_older_than_installed(const AppState& state, const ProductEntry& product,
                                            const Release& release) {
    const std::optional<InstalledCopy> installed = installed_copy(state, product);
    if (installed && installed->managed && installed->version &&
        is_newer(*installed->version, release.version))
        return fail(
            older_than_installed(product.display_name, *installed->version, release.version));
    return {};
}

// Everything between registering and leaving the install jobs.
Described<void> fetch_download_and_install(const AppState& state, ProgressSink& progress,
                                           const ProductEntry& product, const CancelFlag& cancel) {
    auto fetched = fetch_checked_release(state, product.bucket_folder);
    if (!fetched)
        return fail(std::move(fetched.error()));
    if (!*fetched)
        return fail(not_published(product.display_name));
    const Release& release = **fetched;
    if (auto refused = refuse_older_than_installed(state, product, release); !refused)
        return refused;

    auto package = download_release(state, progress, product.id, release, cancel);
    if (!package)
        return fail(std::move(package.error()));

    if (release.kind == PackageKind::installer) {
        if (auto trusted = refuse_unverified_setup(release, *package); !trusted)
            return trusted;
        return run_setup_package(progress, product.id, *package);
    }
    return install_archive(state, progress, product, release, *package, cancel);
}

} // namespace

Described<ProductStatus> install_product(const AppState& state, AppHandle& app,
                                         std::string_view id) {
    auto product = find_product(id);
    if (!product)
        return fail(std::string(sentences::kUnknownProduct));

    auto job = JobEntry::begin(*state.install_jobs, product->id);
    if (!job)
        return fail(std::move(job.error().text));

    EventProgress progress(app);
    auto installed = fetch_download_and_install(state, progress, *product, *job->cancel_flag());
    // Leave the table before the status is computed, so the next install of the product can
    // register as soon as this one has answered.
    job->finish();
    if (!installed)
        return fail(std::move(installed.error()));
    return product_status(state, *product);
}

void cancel_install(const AppState& state, std::string_view id) {
    state.install_jobs->request_cancel(id);
}

} // namespace velmora
