/*
 * Turns each bucket operation into a JSON object with an "op" field, sends it through the channel
 * as one line and parses the answer. Every operation, the constructor's reset included, goes
 * through command(), which throws on a refusal, so a test stops at the first command that fails.
 * environment() sends nothing: it joins the proxy address and the channel's trust variables into a
 * lookup for the code under test.
 */
#include "tests/support/local_bucket.h"

#include "tests/support/fake_environment.h"

#include <stdexcept>

namespace velmora::testing {
namespace {

// File bytes need not be UTF-8, and dump() throws on a string that is not, so they travel as
// base64. A lone "M" (77) gives the digits 19 and 16, then padding: "TQ==".
std::string base64(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        // The cast matters where char is signed: a byte from 0x80 up would otherwise set all the
        // bits above its own.
        std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
        if (left > 1)
            group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[at + 2]);
        text.push_back(kDigits[(group >> 18) & 63]);
        text.push_back(kDigits[(group >> 12) & 63]);
        text.push_back(left > 1 ? kDigits[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? kDigits[group & 63] : '=');
    }
    return text;
}

} // namespace

LocalBucket::LocalBucket(const std::filesystem::path& folder)
    : m_channel(open_bucket_channel(folder)) {
    // Under Wine one bucket serves the whole run: emptying it and closing the tunnels earlier
    // tests left open gives each test a fresh one.
    command({{"op", "reset"}});
}

void LocalBucket::put(const std::string& path, const std::string& bytes) {
    command({{"op", "put"}, {"path", path}, {"base64", base64(bytes)}});
}

void LocalBucket::publish(const std::vector<std::string>& arguments) {
    command({{"op", "publish"}, {"args", arguments}});
}

void LocalBucket::fault(const std::string& path, const nlohmann::json& rule) {
    command({{"op", "fault"}, {"path", path}, {"rule", rule}});
}

void LocalBucket::clear() {
    command({{"op", "clear"}});
}

void LocalBucket::close_connections() {
    command({{"op", "close_connections"}});
}

nlohmann::json LocalBucket::requests() {
    return command({{"op", "requests"}});
}

nlohmann::json LocalBucket::connections() {
    return command({{"op", "connections"}});
}

void LocalBucket::require_proxy_credentials(const std::optional<std::string>& credentials) {
    command({{"op", "proxy_auth"},
             {"credentials", credentials ? nlohmann::json(*credentials) : nlohmann::json()}});
}

EnvironmentLookup LocalBucket::environment(std::map<std::string, std::string> extra) const {
    // emplace leaves an existing entry alone, so a test can name another HTTPS_PROXY.
    extra.emplace("HTTPS_PROXY", proxy());
    extra.merge(m_channel->trust_variables()); // keeps what `extra` already names
    return fake_environment(std::move(extra));
}

nlohmann::json LocalBucket::command(const nlohmann::json& message) {
    const std::string sent = message.dump();
    const std::string answer = m_channel->exchange(sent);
    // With exceptions off, an empty or broken answer becomes a discarded value and is reported
    // below together with the command, cut to 200 characters because a put carries a whole file.
    auto parsed = nlohmann::json::parse(answer, nullptr, false);
    if (parsed.is_discarded() || (parsed.is_object() && parsed.contains("error")))
        throw std::runtime_error("the bucket refused " + sent.substr(0, 200) + ": " + answer);
    return parsed;
}

} // namespace velmora::testing
