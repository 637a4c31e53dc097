/*
 * Looks up a newer launcher setup and installs it. Checking and installing share one lookup, so an
 * install decides on a fresh answer and not on what an earlier check told the page. Installing
 * then goes in a fixed order: begin the job, download, allow execution, start the setup, request
 * the exit.
 */
#include "src/lib/self_update.h"

#include "core/catalog.h"
#include "core/process.h"
#include "core/version_compare.h"
#include "src/lib/checked_release.h"
#include "src/lib/executable_permission.h"
#include "src/lib/install_jobs.h"
#include "src/lib/product_sentences.h"
#include "src/lib/progress_events.h"
#include "src/lib/release_download.h"
#include "src/lib/status.h"
#include "src/net/release_client.h"

namespace velmora {
namespace {

using namespace sentences;

// The published launcher release when it is an update for the running launcher.
Described<std::optional<Release>> find_update(const AppState& state) {
    // The launcher's releases live in the reserved bucket folder named like its id.
    auto fetched = fetch_checked_release(state, kLauncherId);
    if (!fetched)
        return fail(std::move(fetched.error()));
    // The fetch can succeed and still hold no release, so emptiness is tested before any field is
    // read. A release of the running version is not newer and gives none as well.
    auto& release = *fetched;
    // The launcher never unpacks itself: an archive is never offered, whatever its version.
    if (!release || release->kind != PackageKind::installer ||
        !is_newer(release->version, state.launcher_version))
        return std::optional<Release>();
    return std::move(release);
}

} // namespace

Described<std::optional<LauncherUpdate>> check_launcher_update(const AppState& state) {
    auto update = find_update(state);
    if (!update)
        return fail(std::move(update.error()));
    if (!*update)
        return std::optional<LauncherUpdate>();
    return std::optional<LauncherUpdate>(
        LauncherUpdate{.version = (*update)->version, .size_bytes = (*update)->size_bytes});
}

Described<void> install_launcher_update(const AppState& state, AppHandle& app) {
    auto update = find_update(state);
    if (!update)
        return fail(std::move(update.error()));
    if (!*update)
        return fail(std::string(kLauncherAlreadyUpToDate));
    // Refers into `update`, which must therefore stay alive and unmoved until the download is
    // done.
    const Release& release = **update;

    auto job = JobEntry::begin(*state.install_jobs, kLauncherId);
    if (!job)
        return fail(std::move(job.error().text));
    EventProgress progress(app);
    auto package = download_release(state, progress, kLauncherId, release, *job->cancel_flag());
    // Finished before the result is looked at, so the job ends after a failed download too.
    job->finish();
    if (!package)
        return fail(std::move(package.error()));

    // On POSIX systems a newly written file normally lacks the execute permission, so this must
    // come before the start.
    allow_execution(*package);
    auto started = start_program(*package, {}, package->parent_path());
    if (!started)
        return fail(update_not_started(started.error()));
    // Reached only once the setup has started; asking earlier could close the launcher with no
    // setup running.
    app.request_exit(0);
    return {};
}

} // namespace velmora
