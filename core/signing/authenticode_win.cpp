#include "core/signing/authenticode.h"
#include "core/system/long_path.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <windows.h>
// windows.h first: these need its types.
#include <softpub.h>
#include <wintrust.h>

namespace velmora {
namespace {

// WinVerifyTrust's answers that mean "there is no signature to check". A malformed signature
// also lands in the first; either way nothing vouches for the file.
bool means_not_signed(LONG result) {
    return result == TRUST_E_NOSIGNATURE || result == TRUST_E_SUBJECT_FORM_UNKNOWN ||
           result == TRUST_E_PROVIDER_UNKNOWN;
}

std::string hex_code(LONG result) {
    std::array<char, 8> digits{};
    const auto value = static_cast<std::uint32_t>(result);
    auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
    std::string text(digits.data(), end);
    return "0x" + std::string(8 - text.size(), '0') + text;
}

// Why a present signature was refused, for the answers a person can act on; the code for any
// other.
std::string rejection_reason(LONG result) {
    switch (result) {
    case TRUST_E_BAD_DIGEST:
        return "the file was changed after it was signed";
    case CERT_E_UNTRUSTEDROOT:
        return "its certificate is issued by a root this system does not trust";
    case CERT_E_CHAINING:
        return "its certificate could not be traced to a trusted root";
    case CERT_E_EXPIRED:
        return "its certificate has expired";
    case CERT_E_REVOKED:
        return "its certificate has been revoked";
    case CERT_E_WRONG_USAGE:
        return "its certificate is not meant for signing programs";
    case TRUST_E_EXPLICIT_DISTRUST:
        return "its signer is marked as not trusted on this system";
    case CRYPT_E_SECURITY_SETTINGS:
        return "this system's security settings refuse it";
    default:
        return "the signature check failed with error " + hex_code(result);
    }
}

// One WinVerifyTrust call with its state closed again, without any user interface, revocation
// check or network retrieval.
LONG verify_trust(const std::wstring& path) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE: no window, so WinVerifyTrust never asks the user anything.
    const auto no_window = static_cast<HWND>(INVALID_HANDLE_VALUE);
    const LONG result = WinVerifyTrust(no_window, &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(no_window, &action, &data);
    return result;
}

} // namespace

SignatureVerdict check_authenticode(const std::filesystem::path& file) {
    const LONG result = verify_trust(windows_api_path(file.wstring()));
    if (result == ERROR_SUCCESS)
        return {SignatureState::verified, {}};
    if (means_not_signed(result))
        return {SignatureState::not_signed, {}};
    return {SignatureState::rejected, rejection_reason(result)};
}

} // namespace velmora
