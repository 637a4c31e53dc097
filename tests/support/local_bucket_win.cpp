// The bucket seen from a Windows test under Wine. The bucket runs on the Linux side and starts
// the test (tools/bucket/bucket.py --run), handing over its port and test CA in
// VELMORA_BUCKET_PORT and VELMORA_BUCKET_CA_PEM. The CA goes into the user's root store of the
// prefix (WinHTTP trusts nothing else), and commands go to the bucket's control endpoint,
// straight to the port, past any proxy.

#include "tests/support/local_bucket.h"

#include <cstdlib>
#include <stdexcept>

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>
// clang-format on

namespace velmora::testing {
namespace {

std::string required_variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        throw std::runtime_error("run this under tools/bucket/bucket.py --run");
    return value;
}

void trust_test_ca_once() {
    static const bool trusted = [] {
        const std::string pem = required_variable("VELMORA_BUCKET_CA_PEM");
        DWORD size = 0;
        CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                             nullptr);
        std::vector<BYTE> der(size);
        CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                             nullptr);
        HCERTSTORE store =
            CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
        const bool added =
            store && CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        if (store)
            CertCloseStore(store, 0);
        if (!added)
            throw std::runtime_error("the test CA could not be trusted");
        return true;
    }();
    (void)trusted;
}

class AttachedBucket final : public BucketChannel {
public:
    AttachedBucket() : m_port(std::stoi(required_variable("VELMORA_BUCKET_PORT"))) {
        trust_test_ca_once();
    }

    int port() const override { return m_port; }

    std::string exchange(const std::string& command_line) override {
        HINTERNET session = WinHttpOpen(L"velmora-test", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        HINTERNET connection =
            WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(m_port), 0);
        HINTERNET request = WinHttpOpenRequest(connection, L"POST", L"/__bucket/control", nullptr,
                                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
        std::string answer;
        const auto length = static_cast<DWORD>(command_line.size());
        if (WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                               const_cast<char*>(command_line.data()), length, length, 0) &&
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
        return answer;
    }

    std::map<std::string, std::string> trust_variables() const override { return {}; }

private:
    int m_port = 0;
};

} // namespace

std::unique_ptr<BucketChannel> open_bucket_channel(const std::filesystem::path& /*folder*/) {
    return std::make_unique<AttachedBucket>();
}

} // namespace velmora::testing
