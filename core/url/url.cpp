#include "core/url/url.h"

#include "core/text/ascii.h"
#include "core/text/utf.h"
#include "core/url/host.h"

namespace velmora::url {

namespace {

constexpr std::uint16_t kHttpsDefaultPort = 443;

// The percent-encode sets of the URL Standard, each a superset of the one before. Bytes of
// non-ASCII characters are always encoded, which is what encoding their UTF-8 form means.
enum class EncodeSet { fragment, special_query, path, userinfo };

// '%' is in none of the sets, so escapes already present in the input stay as they are and are not
// encoded twice.
bool needs_encoding(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E)
        return true;
    std::string_view extra;
    switch (set) {
    case EncodeSet::fragment:
        extra = " \"<>`";
        break;
    case EncodeSet::special_query:
        // A query keeps '?' and the backtick as written, but an apostrophe is encoded.
        extra = " \"#<>'";
        break;
    case EncodeSet::path:
        extra = " \"#<>?`{}";
        break;
    case EncodeSet::userinfo:
        extra = " \"#<>?`{}/:;=@[\\]^|";
        break;
    }
    return extra.find(static_cast<char>(c)) != std::string_view::npos;
}

void append_encoded(std::string& out, char c, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    if (!needs_encoding(byte, set)) {
        out += c;
        return;
    }
    // Works byte by byte: a space becomes "%20", and a character of two UTF-8 bytes becomes two
    // escapes.
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

std::string encoded(std::string_view text, EncodeSet set) {
    std::string out;
    for (const char c : text)
        append_encoded(out, c, set);
    return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

// The escaped spelling has to count as well: append_encoded leaves '%' alone, so "%2E" arrives
// here unchanged and would otherwise be kept as an ordinary name.
bool is_single_dot(std::string_view segment) {
    return segment == "." || equals_ignoring_case(segment, "%2e");
}

bool is_double_dot(std::string_view segment) {
    return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
           equals_ignoring_case(segment, "%2e.") || equals_ignoring_case(segment, "%2e%2e");
}

// Leading and trailing C0 controls and spaces go; tabs and line breaks go everywhere.
std::string clean_input(std::string_view raw) {
    std::size_t begin = 0;
    std::size_t end = raw.size();
    while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20)
        --end;
    // Done before any parsing, so no later step has to skip these characters. Spaces inside the
    // text stay: a path encodes them, a host is refused for them.
    std::string input;
    for (const char c : raw.substr(begin, end - begin))
        if (c != '\t' && c != '\n' && c != '\r')
            input += c;
    return input;
}

// On success i stands just behind the colon; after a failure its value is of no use. The scheme is
// read to its end before the comparison, so "httpsx:" does not match by its beginning.
bool is_https_scheme(std::string_view input, std::size_t& i) {
    if (input.empty() || !is_ascii_alpha(input[0]))
        return false;
    i = 1;
    while (i < input.size() && (is_ascii_alpha(input[i]) || is_ascii_digit(input[i]) ||
                                input[i] == '+' || input[i] == '-' || input[i] == '.'))
        ++i;
    if (i == input.size() || input[i] != ':')
        return false;
    const bool https = equals_ignoring_case(input.substr(0, i), "https");
    ++i;
    return https;
}

bool read_authority(std::string_view authority, Url& url) {
    std::string_view host_and_port = authority;
    // The last "@" ends the user information; earlier ones belong to it.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        host_and_port = authority.substr(at + 1);
        if (host_and_port.empty())
            return false;
        // The first ':' splits name and password, and later delimiters are encoded: "a:b:c@d@host"
        // gives the name "a" and the password "b%3Ac%40d".
        const auto colon = userinfo.find(':');
        url.username = encoded(userinfo.substr(0, colon), EncodeSet::userinfo);
        if (colon != std::string_view::npos)
            url.password = encoded(userinfo.substr(colon + 1), EncodeSet::userinfo);
    }
    // Looks for the first ':' outside brackets, since those inside belong to an IPv6 address: in
    // "[::1]:8443" the port text is "8443".
    std::size_t colon = std::string_view::npos;
    bool inside_brackets = false;
    for (std::size_t k = 0; k < host_and_port.size() && colon == std::string_view::npos; ++k) {
        if (host_and_port[k] == '[')
            inside_brackets = true;
        else if (host_and_port[k] == ']')
            inside_brackets = false;
        else if (host_and_port[k] == ':' && !inside_brackets)
            colon = k;
    }
    const std::string_view host_text = host_and_port.substr(0, colon);
    if (host_text.empty())
        return false;
    auto host = parse_host(host_text);
    if (!host)
        return false;
    url.host = std::move(*host);
    if (colon == std::string_view::npos)
        return true;
    unsigned long port = 0;
    for (const char c : host_and_port.substr(colon + 1)) {
        if (!is_ascii_digit(c))
            return false;
        port = port * 10 + static_cast<unsigned long>(c - '0');
        // Tested after each digit, so a long run of digits is refused before the number can
        // overflow. Leading zeros change nothing: "0443" is 443.
        if (port > 65535)
            return false;
    }
    // The default port and an empty one both leave the field unset, so "host", "host:" and
    // "host:443" give the same result.
    if (colon + 1 < host_and_port.size() && port != kHttpsDefaultPort)
        url.port = static_cast<std::uint16_t>(port);
    return true;
}

// On return i stands at '?', '#' or the end, and the path holds at least one segment. An empty
// path becomes one empty segment, which serialize() writes as "/".
void read_path(std::string_view input, std::size_t& i, Url& url) {
    if (i < input.size() && (input[i] == '/' || input[i] == '\\'))
        ++i;
    std::string segment;
    for (;; ++i) {
        const bool at_end = i == input.size();
        const char c = at_end ? '\0' : input[i];
        const bool separator = c == '/' || c == '\\';
        // The end is tested on its own because a NUL byte inside the input looks the same in c,
        // yet has to be encoded as "%00" and not end the path.
        if (!at_end && !separator && c != '?' && c != '#') {
            append_encoded(segment, c, EncodeSet::path);
            continue;
        }
        if (is_double_dot(segment)) {
            // A ".." with nothing left to remove is dropped, so the path cannot climb above its
            // root.
            if (!url.path.empty())
                url.path.pop_back();
            // A dot segment at the very end leaves an empty segment for the final slash: "/a/b/.."
            // gives "a" and "", written as "/a/".
            if (!separator)
                url.path.emplace_back();
        } else if (is_single_dot(segment)) {
            if (!separator)
                url.path.emplace_back();
        } else {
            // Empty segments count: "/a//b" gives "a", "" and "b".
            url.path.push_back(segment);
        }
        segment.clear();
        if (!separator)
            return;
    }
}

} // namespace

std::optional<Url> parse_url(std::string_view raw) {
    // Checking the raw text is enough, because clean_input removes nothing but ASCII characters
    // and cannot split a longer sequence.
    if (!is_valid_utf8(raw))
        return std::nullopt;
    const std::string input = clean_input(raw);
    std::size_t i = 0;
    if (!is_https_scheme(input, i))
        return std::nullopt;
    Url url;
    url.scheme = "https";
    while (i < input.size() && (input[i] == '/' || input[i] == '\\'))
        ++i;
    // The search gives npos when nothing follows the authority; the minimum turns that into the
    // end of the input.
    const std::size_t authority_end = std::min(input.find_first_of("/\\?#", i), input.size());
    if (!read_authority(std::string_view(input).substr(i, authority_end - i), url))
        return std::nullopt;
    i = authority_end;
    read_path(input, i, url);
    if (i < input.size() && input[i] == '?') {
        const std::size_t end = std::min(input.find('#', i), input.size());
        // Only '#' ends the query; a further '?' belongs to it. A '?' with nothing behind it gives
        // an empty query rather than none, so serialize() writes the '?' again.
        url.query =
            encoded(std::string_view(input).substr(i + 1, end - i - 1), EncodeSet::special_query);
        i = end;
    }
    if (i < input.size() && input[i] == '#')
        url.fragment = encoded(std::string_view(input).substr(i + 1), EncodeSet::fragment);
    return url;
}

// Encodes nothing itself, so the parts must already be in the encoded form parse_url stores.
std::string Url::serialize() const {
    std::string out = scheme + "://";
    // A password without a name still needs the user information, written as ":secret@".
    if (!username.empty() || !password.empty()) {
        out += username;
        if (!password.empty())
            out += ":" + password;
        out += "@";
    }
    out += host;
    if (port)
        out += ":" + std::to_string(*port);
    // Each segment brings its own leading slash, so an empty last segment shows as a trailing one.
    for (const auto& segment : path)
        out += "/" + segment;
    if (query)
        out += "?" + *query;
    if (fragment)
        out += "#" + *fragment;
    return out;
}

} // namespace velmora::url
