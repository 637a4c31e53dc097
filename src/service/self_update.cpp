#include "src/service/self_update.h"

#include "core/records/catalog.h"
#include "core/records/version_compare.h"
#include "core/system/process.h"
#include "core/system/target_platform.h"
#include "src/net/release_client.h"
#include "src/service/checked_release.h"
#include "src/service/early_releases.h"
#include "src/service/executable_permission.h"
#include "src/service/install_jobs.h"
#include "src/service/product_sentences.h"
#include "src/service/progress_events.h"
#include "src/service/release_download.h"
#include "src/service/setup_signature.h"
#include "src/service/status.h"

namespace velmora {
namespace {

using namespace sentences;

// Where a newer launcher comes from: its own setup program, or, where setup programs are not
// run, the system's package manager, which installed the launcher and alone may replace it.
bool updates_through_package_manager() {
    return kTargetPlatform.setup_programs == SetupPrograms::refused;
}

// The published launcher release, as `fetched` from the bucket folder "launcher", when it is an
// update for the running launcher.
Described<std::optional<Release>> find_update(const AppState& state, CheckedRelease fetched) {
    if (!fetched)
        return fail(std::move(fetched.error()));
    auto& release = *fetched;
    if (!release || !is_newer(release->version, state.launcher_version))
        return std::optional<Release>();
    // The launcher never unpacks itself: an archive is never offered for download, whatever
    // its version. Where the package manager updates the launcher, the package is never
    // fetched, so only the version counts.
    if (release->kind != PackageKind::installer && !updates_through_package_manager())
        return std::optional<Release>();
    return std::move(release);
}

} // namespace

Described<std::optional<LauncherUpdate>> check_launcher_update(const AppState& state) {
    // The launcher's releases live in the reserved bucket folder named like its id; the first
    // check may take the answer of the fetch begun at start-up.
    auto update = find_update(state, first_checked_release(state, kLauncherId));
    if (!update)
        return fail(std::move(update.error()));
    if (!*update)
        return std::optional<LauncherUpdate>();
    return std::optional<LauncherUpdate>(
        LauncherUpdate{.version = (*update)->version, .size_bytes = (*update)->size_bytes});
}

Described<void> install_launcher_update(const AppState& state, AppHandle& app) {
    auto update = find_update(state, fetch_checked_release(state, kLauncherId));
    if (!update)
        return fail(std::move(update.error()));
    if (!*update)
        return fail(std::string(kLauncherAlreadyUpToDate));
    const Release& release = **update;
    if (updates_through_package_manager())
        return fail(from_package_manager(release.version));

    auto job = JobEntry::begin(*state.install_jobs, kLauncherId);
    if (!job)
        return fail(std::move(job.error().text));
    EventProgress progress(app);
    auto package = download_release(state, progress, kLauncherId, release, *job->cancel_flag());
    job->finish();
    if (!package)
        return fail(std::move(package.error()));
    if (auto trusted = refuse_unverified_setup(release, *package); !trusted)
        return trusted;

    allow_execution(*package);
    auto started = start_program(*package, {}, package->parent_path());
    if (!started)
        return fail(update_not_started(started.error()));
    app.request_exit(0);
    return {};
}

} // namespace velmora
