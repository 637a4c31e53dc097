#include "core/text/text_decoding.h"

#include <iconv.h>

namespace velmora::text_decoding_detail {
namespace {

constexpr char32_t kNone = 0xFFFFFFFF;

// One sequence through an open converter, which is reset before and flushed after it, so a
// converter that holds back a character (to see whether a combining mark follows) gives it up.
char32_t convert_one(iconv_t converter, const std::string& sequence) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string input = sequence;
    unsigned char output[16] = {};
    char* in = input.data();
    char* out = reinterpret_cast<char*>(output);
    std::size_t in_left = input.size();
    std::size_t out_left = sizeof output;
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0)
        return kNone;
    if (iconv(converter, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1))
        return kNone;
    if (sizeof output - out_left != 4)
        return kNone;
    return static_cast<char32_t>(output[0]) | (static_cast<char32_t>(output[1]) << 8) |
           (static_cast<char32_t>(output[2]) << 16) | (static_cast<char32_t>(output[3]) << 24);
}

} // namespace

std::vector<char32_t> platform_code_points(PlatformEncoding encoding,
                                           std::span<const std::string> sequences) {
    std::vector<char32_t> code_points(sequences.size(), kNone);
    iconv_t converter = iconv_open("UTF-32LE", encoding.iconv_name);
    // iconv_open reports failure as (iconv_t)-1, an integer made a pointer by its interface.
    if (converter == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr)
        return code_points;
    for (std::size_t at = 0; at < sequences.size(); ++at)
        code_points[at] = convert_one(converter, sequences[at]);
    iconv_close(converter);
    return code_points;
}

} // namespace velmora::text_decoding_detail
