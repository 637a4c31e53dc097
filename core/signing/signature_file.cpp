/*
 * Writes a signature as one base64 line and reads it back strictly, with a separate description
 * for each way the bytes can be wrong.
 */
#include "core/signing/signature_file.h"

#include "core/text/base64.h"

namespace velmora {

std::string signature_file_text(const EcSignature& signature) {
    return base64_encode({reinterpret_cast<const char*>(signature.data()), signature.size()}) +
           "\n";
}

Described<EcSignature> parse_signature_file(std::string_view bytes) {
    // The two-byte ending is tested first; otherwise only the line feed would go and the carriage
    // return left behind would be refused as a second line.
    if (bytes.ends_with("\r\n"))
        bytes.remove_suffix(2);
    else if (bytes.ends_with('\n'))
        bytes.remove_suffix(1);
    if (bytes.empty())
        return fail("the signature file is empty");
    if (bytes.find_first_of("\r\n") != std::string_view::npos)
        return fail("the signature file has more than one line");
    const std::optional<std::string> decoded = base64_decode(bytes);
    if (!decoded)
        return fail("the signature file is not base64");
    EcSignature signature{};
    // Checked before the copy below, which indexes both buffers by the signature's size.
    if (decoded->size() != signature.size())
        return fail("the signature file holds " + std::to_string(decoded->size()) +
                    " bytes instead of 64");
    for (std::size_t i = 0; i < signature.size(); ++i)
        signature[i] = static_cast<std::uint8_t>((*decoded)[i]);
    return signature;
}

} // namespace velmora
