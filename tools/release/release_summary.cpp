/*
 * Builds the summary by appending one padded line per field to a single string, in a fixed order.
 * The two launch lines come last and appear for an archive alone; an absent optional shows as
 * "(none)".
 */
#include "tools/release/release_summary.h"

#include "tools/release/manifest_writer.h"

namespace velmora::release_tool {
namespace {

void line(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    // Values start in column 15: "kind" gets 10 spaces, "download_url" 2. A name must not exceed
    // 14 characters, because the unsigned subtraction would wrap to a huge count and append would
    // throw.
    out.append(14 - name.size(), ' ');
    out += value;
    out += "\n";
}

} // namespace

std::string_view kind_name(PackageKind kind) {
    return kind == PackageKind::archive ? "archive" : "installer";
}

std::string release_summary(const Release& release, std::string_view platform_key) {
    std::string out;
    line(out, "version", release.version);
    line(out, "released_at", release.released_at.value_or("(none)"));
    line(out, "code_signed", release.code_signed ? "true" : "false");
    line(out, "platform", platform_key);
    line(out, "download_url", release.download_url);
    line(out, "file_name", release.file_name);
    line(out, "kind", kind_name(release.kind));
    line(out, "size_bytes", std::to_string(release.size_bytes));
    line(out, "sha256", release.sha256);
    if (release.kind == PackageKind::archive) {
        line(out, "launch", release.launch.value_or("(none)"));
        line(out, "launch_args", json_string_list(release.launch_args));
    }
    return out;
}

} // namespace velmora::release_tool
