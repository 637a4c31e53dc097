// Any bytes as a latest.json.sig: a signature whose canonical text is the input (less one line
// end), or a description. Whatever signature it reads is then checked against a fixed key, so
// arbitrary r and s also reach the crypto library's conversion and verification.

#include "core/signing/key_text.h"
#include "core/signing/release_signature.h"
#include "core/signing/signature_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kKey =
    "BBFubnlT65LrS0z6Fj4ymRt9I2h9AQOcO0WSIydj9qLBxDaIzwL5y/+/vGsNOb3YrJtKs/t1S5OgeQxCMBChjn8=";

std::string_view without_line_end(std::string_view text) {
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.ends_with('\n'))
        text.remove_suffix(1);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto signature = velmora::parse_signature_file(bytes);
    if (!signature) {
        if (signature.error().empty())
            __builtin_trap();
        return 0;
    }
    const std::string text = velmora::signature_file_text(*signature);
    if (std::string_view(text).substr(0, text.size() - 1) != without_line_end(bytes))
        __builtin_trap();
    static const auto keys = velmora::parse_public_keys(kKey).value();
    (void)velmora::is_signed_by_any(keys, *signature, "{}");
    return 0;
}
