// What Windows thinks of a file's Authenticode signature, for the signing tests.
//   trust_check FILE             prints "trust 0x{code}" (WinVerifyTrust's answer, no network):
//                                exits 0 when the signature verifies, 1 when not
//   trust_check --add-root CERT  adds the DER certificate CERT to the current user's root store

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <vector>
#include <windows.h>
// windows.h first: these need its types.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace {

int add_root(const wchar_t* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> der((std::istreambuf_iterator<char>(in)), {});
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!store || der.empty())
        return 1;
    const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                                        static_cast<DWORD>(der.size()),
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added ? 0 : 1;
}

int check_trust(const wchar_t* path) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    std::printf("trust 0x%08lx\n", static_cast<unsigned long>(result));
    return result == ERROR_SUCCESS ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"--add-root") == 0)
        return add_root(argv[2]);
    if (argc == 2)
        return check_trust(argv[1]);
    return 2;
}
