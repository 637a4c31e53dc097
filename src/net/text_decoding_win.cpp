/*
 * Turns one byte into its code point through the Windows code page converter.
 */
#include "src/net/text_decoding.h"

#include <windows.h>

namespace velmora::text_decoding_detail {

std::optional<char32_t> single_byte_code_point(const char* /*iconv_name*/, unsigned code_page,
                                               unsigned char byte) {
    const char input = static_cast<char>(byte);
    wchar_t output[2] = {};
    const int written = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &input, 1, output, 2);
    if (written != 1)
        return std::nullopt;
    // One UTF-16 unit is the whole code point: a surrogate pair would have made `written` 2.
    return static_cast<char32_t>(output[0]);
}

} // namespace velmora::text_decoding_detail
