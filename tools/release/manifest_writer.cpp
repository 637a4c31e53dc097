#include "tools/release/manifest_writer.h"

#include "core/json/writer.h"

namespace velmora::release_tool {
namespace {

// Members of one object at one depth, separated by commas, each on a line of its own.
class ObjectWriter {
public:
    ObjectWriter(std::string& out, int depth) : m_out(out), m_indent(std::size_t(depth) * 2, ' ') {
        m_out += "{";
    }

    // Starts a member and leaves the text where its value goes.
    std::string& member(std::string_view name) {
        m_out += m_first ? "\n" : ",\n";
        m_first = false;
        m_out += m_indent + "  ";
        json::append_quoted(m_out, name);
        m_out += ": ";
        return m_out;
    }

    void text(std::string_view name, std::string_view value) {
        json::append_quoted(member(name), value);
    }

    void close() { m_out += "\n" + m_indent + "}"; }

private:
    std::string& m_out;
    std::string m_indent;
    bool m_first = true;
};

void write_asset(std::string& out, const ManifestDraft& draft) {
    ObjectWriter asset(out, 2);
    asset.text("url", draft.url);
    if (draft.filename)
        asset.text("filename", *draft.filename);
    asset.member("size_bytes") += std::to_string(draft.size_bytes);
    asset.text("sha256", draft.sha256);
    if (draft.launch)
        asset.text("launch", *draft.launch);
    if (!draft.launch_args.empty())
        asset.member("launch_args") += json_string_list(draft.launch_args);
    asset.close();
}

} // namespace

std::string json_string_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0)
            out += ", ";
        json::append_quoted(out, items[index]);
    }
    return out + "]";
}

std::string manifest_text(const ManifestDraft& draft) {
    std::string out;
    ObjectWriter manifest(out, 0);
    manifest.text("version", draft.version);
    if (draft.released_at)
        manifest.text("released_at", *draft.released_at);
    manifest.member("code_signed") += draft.code_signed ? "true" : "false";
    ObjectWriter platforms(manifest.member("platforms"), 1);
    write_asset(platforms.member(draft.platform_key), draft);
    platforms.close();
    manifest.close();
    return out + "\n";
}

} // namespace velmora::release_tool
