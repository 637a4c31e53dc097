/*
 * Reads one manifest file and passes it through a chain of gates: body size, signature, text size,
 * then parsing for the chosen folder and platform. The first gate that refuses ends the run. Bad
 * options end in usage_error, files that cannot be read in command_failed, and a manifest turned
 * down for its content in launcher_refuses. The summary goes to standard output only after every
 * gate has passed.
 */
#include "tools/release/check_command.h"

#include "core/records/manifest.h"
#include "core/text/utf.h"
#include "src/net/release_client.h"
#include "tools/release/common_options.h"
#include "tools/release/manifest_file.h"
#include "tools/release/release_summary.h"
#include "tools/release/signature_check.h"

#include <array>

namespace velmora::release_tool {
namespace {

constexpr std::array<std::string_view, 1> kPositionals{"FILE"};
constexpr std::array kOptions{kFolderOption, kPlatformOption, kKeysOption};

// The launcher's sentence about a manifest, word for word, so a publisher can search for it.
ExitStatus launcher_refuses(ToolContext& context, std::string_view sentence) {
    context.err << sentence << "\n";
    return ExitStatus::failed;
}

ExitStatus run_check(const ParsedOptions& options, ToolContext& context) {
    const auto folder = folder_option(options);
    if (!folder)
        return usage_error(context, kCheckCommand, folder.error());
    const auto platform = platform_option(options);
    if (!platform)
        return usage_error(context, kCheckCommand, platform.error());
    const auto keys = keys_option(options);
    if (!keys)
        return usage_error(context, kCheckCommand, keys.error());

    // In the launcher's order: the body, its signature, then its text.
    const std::string& file = options.positionals.front();
    const auto bytes = read_manifest_bytes(path_from_utf8(file));
    if (!bytes)
        return command_failed(context, kCheckCommand,
                              file + " could not be read: " + bytes.error());
    // read_manifest_bytes stops one byte past the cap, so a longer file arrives here cut off at
    // cap + 1 bytes. It has to be refused before those incomplete bytes reach the signature check
    // or the parser.
    if (!within_body_cap(*bytes))
        return launcher_refuses(context, kReleaseUnreadable);
    // With an empty key list the .sig file is never opened, so it may be absent.
    if (!keys->empty()) {
        // The result has two layers: the outer one fails when the .sig file cannot be read, the
        // inner optional holds the sentence to show when the signature is refused. The check takes
        // the raw bytes, since decoding can change them.
        const auto refusal = signature_refusal(path_from_utf8(file + ".sig"), *bytes, *keys);
        if (!refusal)
            return command_failed(context, kCheckCommand,
                                  file + ".sig could not be read: " + refusal.error());
        if (*refusal)
            return launcher_refuses(context, **refusal);
    }
    // The size gate above has already passed, so nullopt here can only mean the decoded text is
    // too long. Decoding can make text longer than the file: one malformed byte may become U+FFFD,
    // three bytes in UTF-8.
    const auto text = manifest_text_of(*bytes);
    if (!text)
        return launcher_refuses(
            context, std::string(kReleaseUnreadable) + "\n(its text is longer than the " +
                         std::to_string(kManifestTextLimit) + " bytes the launcher reads)");
    const auto release = parse_release(*text, *folder, *platform);
    if (!release)
        return launcher_refuses(context, safety_check_sentence(release.error().text));
    context.out << release_summary(*release, platform->key);
    return ExitStatus::success;
}

} // namespace

const ToolCommand kCheckCommand{
    .name = "check",
    .synopsis = "check FILE --folder F [--platform KEY] [--keys LIST]",
    .description =
        "Reads the manifest FILE as the launcher reads the latest.json of bucket folder F (the\n"
        "same size limit, byte-order mark and UTF-8 decoding, and validation) and prints the\n"
        "release it accepts; otherwise prints on standard error the sentence the launcher shows\n"
        "for it. --platform: the manifest entry to read. When this build has release keys\n"
        "(VELMORA_RELEASE_PUBLIC_KEYS), or --keys names some, FILE.sig must hold a signature of\n"
        "FILE's exact bytes by one of them, as latest.json.sig must for the launcher; --keys \"\"\n"
        "asks for none.",
    .syntax = {kPositionals, kOptions},
    .run = run_check,
};

} // namespace velmora::release_tool
