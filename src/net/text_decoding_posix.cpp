/*
 * Turns one byte into its code point by running it through a short-lived iconv converter that
 * writes UTF-32LE.
 */
#include "src/net/text_decoding.h"

#include <iconv.h>

namespace velmora::text_decoding_detail {

std::optional<char32_t> single_byte_code_point(const char* iconv_name, unsigned /*code_page*/,
                                               unsigned char byte) {
    iconv_t converter = iconv_open("UTF-32LE", iconv_name);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char input[1] = {static_cast<char>(byte)};
    unsigned char output[8] = {};
    char* in = input;
    char* out = reinterpret_cast<char*>(output);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof output;
    const std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
    iconv_close(converter);
    // Exactly one four-byte unit must come out; a byte that yields nothing, or two code points,
    // counts as unmapped.
    if (done == static_cast<std::size_t>(-1) || sizeof output - out_left != 4)
        return std::nullopt;
    // Joined low byte first whatever the host's byte order: AC 20 00 00 gives 0x20AC.
    return static_cast<char32_t>(output[0] | (output[1] << 8) | (output[2] << 16) |
                                 (static_cast<char32_t>(output[3]) << 24));
}

} // namespace velmora::text_decoding_detail
