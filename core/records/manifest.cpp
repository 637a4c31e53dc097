/*
 * Turns manifest text into a Release in two passes: the JSON is first read into raw structs that
 * mirror it, then each value is checked and carried over. A failure in the first pass is reported
 * as unreadable, one in the second as rejected, and the first failed check ends the work. The
 * order of checks matters: the address is parsed before a file name may be borrowed from it, the
 * name's extension decides the package kind, and the kind decides which install mode fits and
 * whether the launch fields count.
 */
#include "core/records/manifest.h"

#include "core/json/reader.h"
#include "core/text/ascii.h"
#include "core/text/unicode_text.h"
#include "core/url/url.h"
#include "core/version.h"

#include <algorithm>
#include <array>
#include <map>

namespace velmora {

namespace {

// --- reading: latest.json as written, before any check

struct RawAsset {
    std::string url;
    // When absent, the last path segment of the address serves as the file name.
    std::optional<std::string> filename;
    std::uint64_t size_bytes = 0;
    std::string sha256;
    // Only a cross-check: the package kind comes from the file extension, and a value that
    // disagrees with it rejects the manifest.
    std::optional<std::string> install_mode;
    std::optional<std::string> launch;
    std::optional<std::vector<std::string>> launch_args;
};

struct RawManifest {
    std::string version;
    std::optional<std::string> released_at;
    std::optional<bool> code_signed;
    // Stays empty when the manifest has no platforms, and validation then rejects it with the
    // target platform's own missing reason.
    std::map<std::string, RawAsset> platforms;
};

// Arrays and objects may nest this deep, ignored values included.
constexpr std::size_t kManifestMaxDepth = 127;

using AssetField = json::BoundField<RawAsset>;
// The flag marks the required fields. Those three are the ones validation uses without asking
// whether they were present.
constexpr std::array kAssetFields{
    AssetField{"url", true, [](json::Reader& r, RawAsset& a) { a.url = r.read_string(); }},
    AssetField{"filename", false,
               [](json::Reader& r, RawAsset& a) { a.filename = r.read_optional_string(); }},
    AssetField{"size_bytes", true,
               [](json::Reader& r, RawAsset& a) { a.size_bytes = r.read_u64(); }},
    AssetField{"sha256", true, [](json::Reader& r, RawAsset& a) { a.sha256 = r.read_string(); }},
    AssetField{"install_mode", false,
               [](json::Reader& r, RawAsset& a) { a.install_mode = r.read_optional_string(); }},
    AssetField{"launch", false,
               [](json::Reader& r, RawAsset& a) { a.launch = r.read_optional_string(); }},
    AssetField{"launch_args", false,
               [](json::Reader& r, RawAsset& a) { a.launch_args = r.read_optional_string_list(); }},
};

RawAsset read_asset(json::Reader& reader) {
    RawAsset asset;
    json::read_bound_record(reader, "RawAsset", kAssetFields, asset);
    return asset;
}

// Every entry must be well-formed, used or not; a repeated key replaces.
void read_platforms(json::Reader& reader, RawManifest& manifest) {
    reader.read_map([&](std::string key) {
        manifest.platforms.insert_or_assign(std::move(key), read_asset(reader));
    });
}

using ManifestField = json::BoundField<RawManifest>;
constexpr std::array kManifestFields{
    ManifestField{"version", true,
                  [](json::Reader& r, RawManifest& m) { m.version = r.read_string(); }},
    ManifestField{
        "released_at", false,
        [](json::Reader& r, RawManifest& m) { m.released_at = r.read_optional_string(); }},
    ManifestField{"code_signed", false,
                  [](json::Reader& r, RawManifest& m) { m.code_signed = r.read_optional_bool(); }},
    ManifestField{"platforms", false, read_platforms},
};

std::expected<RawManifest, json::ReadError> read_manifest(std::string_view text) {
    // Filled through the lambda's reference and returned only after the whole document has been
    // read, so a half-read manifest never reaches validation.
    RawManifest manifest;
    auto read = json::read_document(text, kManifestMaxDepth, [&](json::Reader& reader) {
        json::read_bound_record(reader, "RawManifest", kManifestFields, manifest);
    });
    if (!read)
        return std::unexpected(std::move(read.error()));
    return manifest;
}

// --- validation

constexpr std::size_t kLongestVersion = 64;
// A longer date is dropped rather than rejected. The limits here count bytes, so text outside
// ASCII reaches them with fewer characters.
constexpr std::size_t kLongestReleasedAt = 40;
constexpr std::size_t kLongestLaunchPath = 260;
constexpr std::size_t kMostLaunchArguments = 16;
constexpr std::size_t kLongestLaunchArgument = 256;
constexpr std::size_t kLongestSafeName = 128;

// The reasons of a rejected manifest, one per validation step.
namespace reason {
constexpr std::string_view kVersion = "version";
constexpr std::string_view kOutsideBucket = "download address is outside the release bucket";
constexpr std::string_view kFileName = "file name";
constexpr std::string_view kNameMismatch = "file name does not match the download address";
constexpr std::string_view kPackageType = "package type";
constexpr std::string_view kInstallMode = "install mode";
constexpr std::string_view kChecksum = "checksum";
constexpr std::string_view kPackageSize = "package size";
constexpr std::string_view kLaunchPath = "launch path";
constexpr std::string_view kLaunchArguments = "launch arguments";
} // namespace reason

std::unexpected<ManifestError> rejected(std::string_view why) {
    return fail(ManifestErrorKind::rejected, "release manifest was rejected: " + std::string(why));
}

// Upper-case digits fail here, so the checksum has to be lowered before this test.
bool is_lower_hex_digit(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f');
}

// Takes what follows the last dot, in lower case: "Setup.EXE" gives "exe", "a.tar.gz" gives "gz",
// and a name without a dot gives an empty string.
std::string extension_of(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : ascii_lower(name.substr(dot + 1));
}

// The address must name a file inside this bucket folder and nothing else: no other host,
// port, credentials, query or fragment, and only safe names as path segments.
bool lies_in_bucket_folder(const url::Url& address, std::string_view folder) {
    // Parsed once, on first use, and shared by later calls. If the base address did not parse,
    // every address would be refused.
    static const auto base = url::parse_url(kReleaseBaseUrl);
    // The path needs the folder and at least one segment after it: pc-module/2.1.0/app.zip passes,
    // pc-module alone does not. The safe-name test on each segment also refuses "..", empty
    // segments and percent escapes.
    return base && address.scheme == "https" && address.host == base->host && !address.port &&
           address.username.empty() && address.password.empty() && !address.query &&
           !address.fragment && address.path.size() >= 2 && address.path.front() == folder &&
           std::all_of(address.path.begin(), address.path.end(),
                       [](const std::string& segment) { return is_safe_name(segment); });
}

// Slashes are not listed because the caller splits the path at them first. Unlike a safe name, a
// part may hold spaces and may begin with a punctuation mark.
bool is_launch_path_character(char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == ' ' || c == '+' || c == '-' || c == '.' ||
           c == '_';
}

bool names_a_program(std::string_view path, ProgramNames rule) {
    return rule == ProgramNames::any || ascii_lower(path).ends_with(".exe");
}

// A relative path to a program inside the unpacked folder, with forward slashes; nothing when
// it could point anywhere else or at anything but a program.
std::optional<std::string> normalized_launch_path(std::string_view raw, ProgramNames rule) {
    std::string path(trim_unicode_white_space(raw));
    // Done before any check, so that "bin\app.exe" and "bin/app.exe" are judged alike and a
    // leading backslash is caught as a leading slash.
    std::replace(path.begin(), path.end(), '\\', '/');
    // Refusing colons keeps out Windows drive letters such as "C:app.exe", which carry no leading
    // slash.
    if (path.empty() || path.size() > kLongestLaunchPath || path.front() == '/' ||
        path.find(':') != std::string::npos || !names_a_program(path, rule))
        return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        const auto slash = path.find('/', start);
        // For "bin/app.exe" the first round yields "bin" and moves start to 4. The second finds no
        // slash; the length is then huge, and substr cuts it to the remaining "app.exe".
        const std::string_view part = std::string_view(path).substr(start, slash - start);
        // "." and ".." consist of allowed characters, so they need their own test. An empty part
        // comes from a doubled or trailing slash.
        if (part.empty() || part == "." || part == ".." ||
            !std::all_of(part.begin(), part.end(), is_launch_path_character))
            return std::nullopt;
        if (slash == std::string::npos)
            return path;
        start = slash + 1;
    }
}

// Control characters are U+0000 to U+001F and U+007F to U+009F; the latter end in UTF-8 as
// 0x7F, or 0xC2 followed by 0x80 to 0x9F.
bool holds_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters below 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

bool are_acceptable_launch_arguments(const std::vector<std::string>& arguments) {
    // An empty list and empty arguments both pass; only the count, the length and control
    // characters matter.
    return arguments.size() <= kMostLaunchArguments &&
           std::all_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
               return argument.size() <= kLongestLaunchArgument &&
                      !holds_control_character(argument);
           });
}

std::expected<Release, ManifestError> validate(RawManifest manifest, std::string_view folder,
                                               const TargetPlatform& platform) {
    Release release;

    const std::string_view version = trim_unicode_white_space(manifest.version);
    // Versions have a tighter limit than the 128 bytes a safe name may have, so length is tested
    // separately.
    if (version.size() > kLongestVersion || !is_safe_name(version))
        return rejected(reason::kVersion);
    release.version = version;

    // The date is informational: a blank or overlong one leaves the field unset and the release
    // still stands.
    if (manifest.released_at) {
        const std::string_view released_at = trim_unicode_white_space(*manifest.released_at);
        if (!released_at.empty() && released_at.size() <= kLongestReleasedAt)
            release.released_at = std::string(released_at);
    }

    const auto entry = manifest.platforms.find(std::string(platform.key));
    if (entry == manifest.platforms.end())
        return rejected(platform.missing_reason);
    RawAsset& asset = entry->second;

    const auto address = url::parse_url(trim_unicode_white_space(asset.url));
    if (!address || !lies_in_bucket_folder(*address, folder))
        return rejected(reason::kOutsideBucket);
    // The parsed address is written back out instead of keeping the raw text, so the stored
    // address is the one that was checked.
    release.download_url = address->serialize();

    const std::string& last_segment = address->path.back();
    // A file name that is present but blank does not fall back to the address; it becomes empty
    // and fails the next check.
    release.file_name =
        asset.filename ? std::string(trim_unicode_white_space(*asset.filename)) : last_segment;
    if (!is_safe_name(release.file_name))
        return rejected(reason::kFileName);

    const std::string extension = extension_of(release.file_name);
    // Only the extensions must agree. "setup.zip" for an address ending in "app.exe" is refused,
    // since the kind would contradict the file; "setup.exe" would be accepted.
    if (extension != extension_of(last_segment))
        return rejected(reason::kNameMismatch);

    if (extension == "zip")
        release.kind = PackageKind::archive;
    else if (extension == "exe" || extension == "msi")
        release.kind = PackageKind::installer;
    else
        return rejected(reason::kPackageType);
    // A setup program the platform cannot run is no build for it: the page then offers no
    // install that could never finish.
    if (release.kind == PackageKind::installer && platform.setup_programs == SetupPrograms::refused)
        return rejected(platform.missing_reason);

    if (asset.install_mode) {
        const std::string_view expected =
            release.kind == PackageKind::archive ? "extract" : "installer";
        // The comparison is case-sensitive, so "Extract" is rejected even for an archive.
        if (trim_unicode_white_space(*asset.install_mode) != expected)
            return rejected(reason::kInstallMode);
    }

    // Lowering first accepts digests published in upper case and gives the Release one form to
    // compare against.
    release.sha256 = ascii_lower(trim_unicode_white_space(asset.sha256));
    if (release.sha256.size() != 64 ||
        !std::all_of(release.sha256.begin(), release.sha256.end(), is_lower_hex_digit))
        return rejected(reason::kChecksum);

    // Zero is refused, and a package of exactly the maximum size is accepted.
    if (asset.size_bytes < 1 || asset.size_bytes > kMaxPackageSize)
        return rejected(reason::kPackageSize);
    release.size_bytes = asset.size_bytes;

    // A setup program starts itself; what the manifest says about launching it is not used.
    if (release.kind == PackageKind::archive) {
        // An absent launch path is fine and stays unset, but one that is present and unacceptable
        // rejects the whole manifest instead of being ignored.
        if (asset.launch) {
            release.launch = normalized_launch_path(*asset.launch, platform.program_names);
            if (!release.launch)
                return rejected(reason::kLaunchPath);
        }
        if (asset.launch_args) {
            if (!are_acceptable_launch_arguments(*asset.launch_args))
                return rejected(reason::kLaunchArguments);
            // The manifest was taken by value and this list is not read again, so it can be moved
            // out.
            release.launch_args = std::move(*asset.launch_args);
        }
    }

    // A manifest that does not mention code signing counts as unsigned.
    release.code_signed = manifest.code_signed.value_or(false);
    return release;
}

} // namespace

bool is_safe_name(std::string_view text) {
    if (text.empty() || text.size() > kLongestSafeName)
        return false;
    // Demanding a letter or digit first rules out ".", ".." and hidden names, so a safe name used
    // as one path component cannot climb out of its folder. "2.1.0+b7" passes, "-x" does not.
    if (!is_ascii_alpha(text.front()) && !is_ascii_digit(text.front()))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.' ||
               c == '_';
    });
}

std::expected<Release, ManifestError> parse_release(std::string_view text, std::string_view folder,
                                                    const TargetPlatform& platform) {
    auto manifest = read_manifest(text);
    if (!manifest)
        return fail(ManifestErrorKind::unreadable,
                    "release manifest could not be read: " + manifest.error().text());
    // Validation consumes the raw manifest, whose strings may be moved into the Release.
    return validate(std::move(*manifest), folder, platform);
}

} // namespace velmora
