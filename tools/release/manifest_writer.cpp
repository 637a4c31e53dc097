/*
 * Writes a draft as JSON by driving a PrettyWriter in the order the members should appear. The
 * writer appends to a local string, each name is followed at once by its value, and each
 * begin_object has its end_object.
 */
#include "tools/release/manifest_writer.h"

#include "core/json/pretty_writer.h"

namespace velmora::release_tool {
namespace {

void write_asset(json::PrettyWriter& writer, const ManifestDraft& draft) {
    writer.begin_object();
    writer.name("url");
    writer.string(draft.url);
    // An absent option leaves its member out altogether instead of writing null. An empty string
    // that was given is still written, so the parser gets to judge it.
    if (draft.filename) {
        writer.name("filename");
        writer.string(*draft.filename);
    }
    writer.name("size_bytes");
    writer.number(draft.size_bytes);
    writer.name("sha256");
    writer.string(draft.sha256);
    if (draft.launch) {
        writer.name("launch");
        writer.string(*draft.launch);
    }
    if (!draft.launch_args.empty()) {
        writer.name("launch_args");
        writer.strings(draft.launch_args, json::ArrayLayout::one_line);
    }
    writer.end_object();
}

} // namespace

std::string json_string_list(const std::vector<std::string>& items) {
    std::string out;
    json::PrettyWriter(out).strings(items, json::ArrayLayout::one_line);
    return out;
}

std::string manifest_text(const ManifestDraft& draft) {
    std::string out;
    json::PrettyWriter writer(out);
    writer.begin_object();
    writer.name("version");
    writer.string(draft.version);
    if (draft.released_at) {
        writer.name("released_at");
        writer.string(*draft.released_at);
    }
    writer.name("code_signed");
    writer.boolean(draft.code_signed);
    writer.name("platforms");
    writer.begin_object();
    // The platform key is itself a member name, and the object write_asset writes is its value, so
    // the two calls must stay together.
    writer.name(draft.platform_key);
    write_asset(writer, draft);
    writer.end_object();
    writer.end_object();
    return out + "\n";
}

} // namespace velmora::release_tool
