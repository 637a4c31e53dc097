/*
 * Fetches a published release and downloads its package as a trial, keeping nothing. run_verify
 * turns the options into a folder and keys, fetches the release and prints its summary, then
 * passes the same HTTP client to download_and_report. That function downloads into a
 * ScratchFolder, whose destructor removes the files on success, failure and interruption alike.
 * Results go to context.out, progress and errors to context.err.
 */
#include "tools/release/verify_command.h"

#include "core/system/target_platform.h"
#include "core/version.h"
#include "src/net/package_download.h"
#include "src/net/release_client.h"
#include "tools/release/common_options.h"
#include "tools/release/progress_printer.h"
#include "tools/release/release_summary.h"
#include "tools/release/scratch_folder.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace velmora::release_tool {
namespace {

constexpr std::array<std::string_view, 0> kPositionals{};
constexpr std::array kOptions{kFolderOption, kKeysOption};

// "12.34 s (5.6 MB/s)": megabytes of 1,000,000 bytes, as download figures are usually given.
std::string timing(std::uint64_t bytes, std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    char text[64];
    // A clock reading of zero would mean dividing by zero, so the rate is left out. Otherwise
    // 50,000,000 bytes in 4 seconds give "4.00 s (12.5 MB/s)".
    if (seconds > 0)
        std::snprintf(text, sizeof text, "%.2f s (%.1f MB/s)", seconds,
                      static_cast<double>(bytes) / seconds / 1e6);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

ExitStatus download_and_report(HttpClient& client, const Release& release, ToolContext& context) {
    // Declared before everything that uses the folder, so it is destroyed last, after the download
    // has ended.
    auto scratch = ScratchFolder::create(context.temp_root);
    if (!scratch)
        return command_failed(context, kVerifyCommand, scratch.error());
    ProgressPrinter progress(context.err);
    // Asked for only now that a folder exists: until this call Ctrl+C may end the program at once,
    // but from here on it must set the flag so that the destructor gets to run.
    const CancelFlag& cancel = context.catch_interrupt();
    const auto started = std::chrono::steady_clock::now();
    const auto downloaded =
        download_package(client, {scratch->path(), "verify", progress}, release, cancel);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    if (!downloaded) {
        context.err << downloaded.error().text << "\n";
        // A cancelled download has its own status, so scripts can tell Ctrl+C (130) from a failed
        // check (1).
        return downloaded.error().kind == DownloadErrorKind::cancelled ? ExitStatus::interrupted
                                                                       : ExitStatus::failed;
    }
    context.out << "downloaded    " << release.size_bytes << " bytes in "
                << timing(release.size_bytes, elapsed) << "\n"
                << "verified      size and SHA-256 match the manifest\n";
    return ExitStatus::success;
}

ExitStatus run_verify(const ParsedOptions& options, ToolContext& context) {
    const auto folder = folder_option(options);
    // Bad option values count as usage errors, status 2, and are found before any network traffic.
    if (!folder)
        return usage_error(context, kVerifyCommand, folder.error());
    const auto keys = keys_option(options);
    if (!keys)
        return usage_error(context, kVerifyCommand, keys.error());

    const auto client = make_http_client({launcher_user_agent(), context.environment});
    // Written before the request, so the address is on record even if the fetch fails.
    context.out << "manifest      " << kReleaseBaseUrl << "/" << *folder << "/latest.json\n";
    const auto fetched = fetch_release(*client, *folder, *keys);
    if (!fetched) {
        context.err << fetched.error() << "\n";
        return ExitStatus::failed;
    }
    // The result has two layers: the outer one failed above, while an empty inner one means the
    // bucket answered but holds no manifest.
    if (!*fetched)
        return command_failed(context, kVerifyCommand,
                              "nothing is published in " + *folder +
                                  " (the bucket answered 404 for its latest.json)");
    // The summary comes before the download and therefore stays in the output when the package
    // turns out to be bad.
    context.out << release_summary(**fetched, kTargetPlatform.key);
    return download_and_report(*client, **fetched, context);
}

} // namespace

const ToolCommand kVerifyCommand{
    .name = "verify",
    .synopsis = "verify --folder F [--keys LIST]",
    .description =
        "Fetches the latest.json of bucket folder F from this build's release bucket with the\n"
        "launcher's own HTTP client (HTTPS_PROXY, ALL_PROXY, NO_PROXY and SSL_CERT_FILE apply as\n"
        "they do for the launcher) and validates it for this build's platform, its signature\n"
        "(latest.json.sig) included when this build has release keys or --keys names some.\n"
        "Then downloads the package into a temporary folder with the launcher's checks of size\n"
        "and SHA-256 and reports the time it took. The folder is removed afterwards; nothing is\n"
        "installed. Ctrl+C stops the download and cleans up.",
    .syntax = {kPositionals, kOptions},
    .run = run_verify,
};

} // namespace velmora::release_tool
