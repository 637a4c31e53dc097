/*
 * Looks up what single byte sequences stand for, using the code pages installed on Windows. A
 * usable code page is chosen once, then each sequence is converted separately, so a refused one
 * leaves the others unaffected.
 */
#include "core/text/text_decoding.h"

#include <windows.h>

namespace velmora::text_decoding_detail {
namespace {

constexpr char32_t kNone = 0xFFFFFFFF;

// MB_ERR_INVALID_CHARS makes a sequence without a mapping fail instead of turning into the code
// page's default character, which could not be told apart from a real one.
char32_t convert_one(unsigned code_page, const std::string& sequence) {
    // Four units are more than any accepted result needs; a longer result makes the call return 0,
    // which ends as kNone.
    wchar_t output[4] = {};
    const int written = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, sequence.data(),
                                            static_cast<int>(sequence.size()), output,
                                            static_cast<int>(std::size(output)));
    // A surrogate alone is not a code point, so it is refused.
    if (written == 1 && (output[0] < 0xD800 || output[0] > 0xDFFF))
        return static_cast<char32_t>(output[0]);
    // A pair is joined into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (written == 2 && output[0] >= 0xD800 && output[0] <= 0xDBFF && output[1] >= 0xDC00 &&
        output[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(output[0]) - 0xD800) << 10) +
               (static_cast<char32_t>(output[1]) - 0xDC00);
    return kNone;
}

} // namespace

std::vector<char32_t> platform_code_points(PlatformEncoding encoding,
                                           std::span<const std::string> sequences) {
    std::vector<char32_t> code_points(sequences.size(), kNone);
    unsigned code_page = encoding.code_page;
    if (!IsValidCodePage(code_page))
        code_page = encoding.fallback_code_page;
    // Zero must stop here, because MultiByteToWideChar would take it as CP_ACP, the system's
    // default ANSI code page.
    if (code_page == 0 || !IsValidCodePage(code_page))
        return code_points;
    for (std::size_t at = 0; at < sequences.size(); ++at)
        code_points[at] = convert_one(code_page, sequences[at]);
    return code_points;
}

} // namespace velmora::text_decoding_detail
