#include "tools/release/check_command.h"

#include "core/manifest.h"
#include "core/utf.h"
#include "src/net/release_client.h"
#include "tools/release/common_options.h"
#include "tools/release/manifest_file.h"
#include "tools/release/release_summary.h"

#include <array>

namespace velmora::release_tool {
namespace {

constexpr std::array<std::string_view, 1> kPositionals{"FILE"};
constexpr std::array kOptions{kFolderOption, kPlatformOption};

ExitStatus run_check(const ParsedOptions& options, ToolContext& context) {
    const auto folder = folder_option(options);
    if (!folder)
        return usage_error(context, kCheckCommand, folder.error());
    const auto platform = platform_option(options);
    if (!platform)
        return usage_error(context, kCheckCommand, platform.error());

    const std::string& file = options.positionals.front();
    const auto manifest = read_manifest_file(path_from_utf8(file));
    if (!manifest)
        return command_failed(context, kCheckCommand,
                              file + " could not be read: " + manifest.error());
    // What the launcher shows for this text, word for word, so a publisher can search for it.
    if (manifest->verdict == ManifestFile::Verdict::too_long) {
        context.err << kReleaseUnreadable << "\n"
                    << "(its text is longer than the " << kManifestTextLimit
                    << " bytes the launcher reads)\n";
        return ExitStatus::failed;
    }
    const auto release = parse_release(manifest->text, *folder, *platform);
    if (!release) {
        context.err << safety_check_sentence(release.error().text) << "\n";
        return ExitStatus::failed;
    }
    context.out << release_summary(*release, platform->key);
    return ExitStatus::success;
}

} // namespace

const ToolCommand kCheckCommand{
    .name = "check",
    .synopsis = "check FILE --folder F [--platform KEY]",
    .description =
        "Reads the manifest FILE as the launcher reads the latest.json of bucket folder F (the\n"
        "same size limit, byte-order mark and UTF-8 decoding, and validation) and prints the\n"
        "release it accepts; otherwise prints on standard error the sentence the launcher shows\n"
        "for it. --platform: the manifest entry to read.",
    .syntax = {kPositionals, kOptions},
    .run = run_check,
};

} // namespace velmora::release_tool
