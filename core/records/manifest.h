#pragma once

// The release manifest (latest.json) of one bucket folder, and its validation into a Release:
// the only form in which the rest of the launcher sees a published build.

#include "core/failure.h"
#include "core/system/target_platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr std::uint64_t kMaxPackageSize = 17'179'869'184; // 16 GiB, inclusive

enum class PackageKind { archive, installer };

// A validated release. Every text in it is safe to use as the rules below say: `version` and
// `file_name` are safe names, `download_url` lies inside the bucket folder it was fetched from.
struct Release {
    std::string version;
    std::optional<std::string> released_at;
    bool code_signed = false;
    std::string download_url;
    std::string file_name;
    std::uint64_t size_bytes = 0;
    std::string sha256; // 64 lower-case hexadecimal digits
    PackageKind kind = PackageKind::archive;
    std::optional<std::string> launch;    // archives only
    std::vector<std::string> launch_args; // archives only

    friend bool operator==(const Release&, const Release&) = default;
};

enum class ManifestErrorKind { unreadable, rejected };

// unreadable: "release manifest could not be read: {detail}"
// rejected:   "release manifest was rejected: {reason}"
using ManifestError = Failure<ManifestErrorKind>;

// Reads and validates the text of a latest.json fetched from bucket folder `folder`, taking the
// package of `platform` (the build's own unless a caller names another). A setup program in the
// entry of a platform that cannot run one is rejected as if the entry were missing.
// No input or output; safe on any thread.
std::expected<Release, ManifestError>
parse_release(std::string_view text, std::string_view folder,
              const TargetPlatform& platform = kTargetPlatform);

// 1 to 128 characters, each an ASCII letter, digit, "+", "-", "." or "_", the first a letter or
// digit.
bool is_safe_name(std::string_view text);

} // namespace velmora
