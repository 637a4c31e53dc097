#pragma once

// The local release bucket seen from a Windows test under Wine. The bucket runs on the Linux side
// and starts the test (tools/bucket/bucket.py --run), handing over its port and test CA in
// VELMORA_BUCKET_PORT and VELMORA_BUCKET_CA_PEM. The CA goes into the user's root store of the
// prefix (WinHTTP trusts nothing else), and everything else goes through the bucket's control
// endpoint. One bucket serves the whole run, so each LocalBucket starts by emptying it: a test
// sees only what it put there itself, as on Linux.

#include "core/environment.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>
// clang-format on

namespace velmora::testing {

class LocalBucket {
public:
    explicit LocalBucket(const std::filesystem::path& /*folder*/)
        : m_port(port_from_environment()) {
        trust_test_ca_once();
        command({{"op", "reset"}});
    }

    int port() const { return m_port; }
    std::string proxy() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Serves `bytes` at `path` (for example "/pc-module/latest.json").
    void put(const std::string& path, const std::string& bytes) const {
        command({{"op", "put"}, {"path", path}, {"base64", base64(bytes)}});
    }

    // Runs the bucket's publisher (bucket.py --publisher) on its root with these arguments.
    void publish(const std::vector<std::string>& arguments) const {
        command({{"op", "publish"}, {"args", arguments}});
    }

    void fault(const std::string& path, const nlohmann::json& rule) const {
        command({{"op", "fault"}, {"path", path}, {"rule", rule}});
    }

    // The requests the bucket has seen: path, query and headers (names in lower case).
    nlohmann::json requests() const { return command({{"op", "requests"}}); }

    // The environment a client needs to reach the bucket host: the proxy (trust is in the prefix).
    EnvironmentLookup environment(std::map<std::string, std::string> extra = {}) const {
        extra.emplace("HTTPS_PROXY", proxy());
        return [extra](std::string_view name) -> std::optional<std::string> {
            const auto found = extra.find(std::string(name));
            if (found == extra.end())
                return std::nullopt;
            return found->second;
        };
    }

private:
    static int port_from_environment() {
        const char* port = std::getenv("VELMORA_BUCKET_PORT");
        if (!port)
            throw std::runtime_error("run this under tools/bucket/bucket.py --run");
        return std::atoi(port);
    }

    static void trust_test_ca_once() {
        static const bool trusted = [] {
            const char* pem = std::getenv("VELMORA_BUCKET_CA_PEM");
            if (!pem)
                throw std::runtime_error("run this under tools/bucket/bucket.py --run");
            DWORD size = 0;
            CryptStringToBinaryA(pem, 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                                 nullptr);
            std::vector<BYTE> der(size);
            CryptStringToBinaryA(pem, 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                                 nullptr);
            HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                             CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
            const bool added = store && CertAddEncodedCertificateToStore(
                                            store, X509_ASN_ENCODING, der.data(), size,
                                            CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
            if (store)
                CertCloseStore(store, 0);
            if (!added)
                throw std::runtime_error("the test CA could not be trusted");
            return true;
        }();
        (void)trusted;
    }

    static std::string base64(const std::string& bytes) {
        if (bytes.empty())
            return {};
        DWORD size = 0;
        const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
        const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
        CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, nullptr, &size);
        std::string text(size, '\0');
        CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, text.data(), &size);
        text.resize(size);
        return text;
    }

    // One control command, straight to the port (no proxy); its answer parsed.
    nlohmann::json command(const nlohmann::json& message) const {
        const std::string body = message.dump();
        HINTERNET session = WinHttpOpen(L"velmora-test", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        HINTERNET connection =
            WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(m_port), 0);
        HINTERNET request = WinHttpOpenRequest(connection, L"POST", L"/__bucket/control", nullptr,
                                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
        std::string answer;
        if (WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                               const_cast<char*>(body.data()), static_cast<DWORD>(body.size()),
                               static_cast<DWORD>(body.size()), 0) &&
            WinHttpReceiveResponse(request, nullptr)) {
            std::vector<char> buffer(65536);
            DWORD got = 0;
            while (
                WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &got) &&
                got > 0)
                answer.append(buffer.data(), got);
        }
        WinHttpCloseHandle(request);
        WinHttpCloseHandle(connection);
        WinHttpCloseHandle(session);
        auto parsed = nlohmann::json::parse(answer, nullptr, false);
        if (parsed.is_discarded() || (parsed.is_object() && parsed.contains("error")))
            throw std::runtime_error("the bucket refused " + body.substr(0, 200) + ": " + answer);
        return parsed;
    }

    int m_port = 0;
};

} // namespace velmora::testing
