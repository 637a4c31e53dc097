/*
 * Builds a manifest from the options and the measured package, then proves it by parsing the
 * finished text with the launcher's own rules. Data flows from the options and the file digest
 * into a draft, from the draft into text, and from the text into a parsed release. unmet_intent
 * then compares that release with what was asked for. Standard output stays empty until all of
 * this has succeeded.
 */
#include "tools/release/make_command.h"

#include "core/hashing/sha256_file.h"
#include "core/records/manifest.h"
#include "core/text/ascii.h"
#include "core/text/utf.h"
#include "tools/release/common_options.h"
#include "tools/release/manifest_writer.h"

#include <array>

namespace velmora::release_tool {
namespace {

constexpr std::array<std::string_view, 0> kPositionals{};
// draft_of, unmet_intent and run_make look these options up by the same literal names, so a rename
// here has to be made there too.
constexpr std::array kOptions{
    kFolderOption,
    OptionSpec{"version", OptionArity::single, Presence::required},
    OptionSpec{"package", OptionArity::single, Presence::required},
    OptionSpec{"url", OptionArity::single, Presence::required},
    OptionSpec{"filename"},
    OptionSpec{"launch"},
    OptionSpec{"arg", OptionArity::repeated},
    OptionSpec{"released-at"},
    OptionSpec{"code-signed", OptionArity::flag},
    kPlatformOption,
};

// The text after the last ".", ASCII letters lower-cased; empty without a ".".
std::string extension_of(std::string_view name) {
    // Only the last dot counts and the dot itself is left out: "App.tar.GZ" gives "gz", while
    // "setup" and "setup." both give empty text.
    const std::size_t dot = name.rfind('.');
    return dot == name.npos ? std::string() : ascii_lower(name.substr(dot + 1));
}

// Where the release the launcher accepts would still not be what the publisher asked for: the
// launcher drops these silently, so the tool refuses them instead.
std::optional<std::string> unmet_intent(const ParsedOptions& options, const Release& release,
                                        const std::string& package_name) {
    if (release.kind == PackageKind::installer && (options.has("launch") || options.has("arg")))
        return "--launch and --arg are for archives (.zip); the launcher ignores them for a "
               "setup program";
    // The draft carries the text on unchecked, so a dropped value shows only as an option that was
    // given but is absent from the parsed release.
    if (options.has("released-at") && !release.released_at)
        return "the launcher shows no release time unless --released-at is 1 to 40 bytes long "
               "after trimming";
    // Only the extensions have to agree, since the saved file may have another name. "App.ZIP"
    // saved as "tool.zip" passes, as both sides give "zip"; "app.zip" saved as "app.exe" is
    // refused.
    if (extension_of(package_name) != extension_of(release.file_name))
        return "the package " + package_name +
               " does not have the extension of the file the "
               "launcher saves (" +
               release.file_name + ")";
    return std::nullopt;
}

ManifestDraft draft_of(const ParsedOptions& options, const TargetPlatform& platform,
                       const FileDigest& digest) {
    // version and url are dereferenced without a test, relying on kOptions marking them as
    // required. The other single options stay optionals, so one that was not given remains
    // distinct from one given as empty text.
    return ManifestDraft{
        .version = *options.value("version"),
        .released_at = options.value("released-at"),
        .code_signed = options.has("code-signed"),
        .platform_key = std::string(platform.key),
        .url = *options.value("url"),
        .filename = options.value("filename"),
        .size_bytes = digest.size_bytes,
        .sha256 = digest.sha256,
        .launch = options.value("launch"),
        .launch_args = options.values("arg"),
    };
}

ExitStatus run_make(const ParsedOptions& options, ToolContext& context) {
    const auto folder = folder_option(options);
    if (!folder)
        return usage_error(context, kMakeCommand, folder.error());
    const auto platform = platform_option(options);
    if (!platform)
        return usage_error(context, kMakeCommand, platform.error());

    const std::string package = *options.value("package");
    // Hashing reads the whole package, so it waits until the cheap folder and platform checks have
    // passed. Size and hash come from this one call.
    const auto digest = digest_file(path_from_utf8(package));
    if (!digest)
        return command_failed(context, kMakeCommand,
                              "the package " + package + " could not be read: " + digest.error());

    // The parser gets the finished text rather than the draft, so what is validated is the very
    // string printed at the end, its JSON quoting included.
    const std::string text = manifest_text(draft_of(options, *platform, *digest));
    const auto release = parse_release(text, *folder, *platform);
    if (!release)
        return command_failed(context, kMakeCommand,
                              "the launcher would refuse this release: " + release.error().text);
    // The folders are dropped first, so that a dot in one of them is not taken for an extension:
    // "v1.2/setup" is compared as "setup", not as a name ending in "2/setup".
    const std::string package_name = path_to_utf8(path_from_utf8(package).filename());
    if (auto problem = unmet_intent(options, *release, package_name))
        return command_failed(context, kMakeCommand, *problem);

    // No line break is added because manifest_text already ends with one.
    context.out << text;
    return ExitStatus::success;
}

} // namespace

const ToolCommand kMakeCommand{
    .name = "make",
    .synopsis = "make --folder F --version V --package FILE --url URL [--filename NAME]\n"
                "           [--launch PATH] [--arg A]... [--released-at TEXT] [--code-signed]\n"
                "           [--platform KEY]",
    .description =
        "Prints the latest.json of bucket folder F for the package FILE, with FILE's exact size\n"
        "and SHA-256, once the launcher's own rules accept it; otherwise prints the reason the\n"
        "launcher would give and nothing on standard output. URL is where FILE will be served\n"
        "(https://{bucket host}/F/...); its extension (.zip, .exe, .msi) makes the package an\n"
        "archive or a setup program and must be FILE's. --filename saves the download under\n"
        "another name. Archives only: --launch names the program to start inside the unpacked\n"
        "folder and each --arg adds one argument for it. --platform: the manifest entry's key.",
    .syntax = {kPositionals, kOptions},
    .run = run_make,
};

} // namespace velmora::release_tool
