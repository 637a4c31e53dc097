#include "core/text/encoding_indexes.h"

#include "core/text/fixed_code_tables.h"
#include "core/text/text_decoding.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>

namespace velmora::encoding_indexes {
namespace {

using text_decoding_detail::PlatformEncoding;

// Each position's byte sequence decoded on its own by the platform's converter.
Index build_index(PlatformEncoding encoding, std::size_t size,
                  const std::function<std::string(std::size_t)>& bytes_at) {
    std::vector<std::string> sequences;
    sequences.reserve(size);
    for (std::size_t pointer = 0; pointer < size; ++pointer)
        sequences.push_back(bytes_at(pointer));
    return text_decoding_detail::platform_code_points(encoding, sequences);
}

std::string bytes(std::initializer_list<std::size_t> values) {
    std::string out;
    for (const std::size_t value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

// How the platform names each single-byte encoding: iconv's name and the Windows code page.
PlatformEncoding single_byte_platform_name(WebEncoding encoding) {
    switch (encoding) {
    case WebEncoding::ibm866:
        return {"CP866", 866};
    case WebEncoding::iso_8859_2:
        return {"ISO-8859-2", 28592};
    case WebEncoding::iso_8859_3:
        return {"ISO-8859-3", 28593};
    case WebEncoding::iso_8859_4:
        return {"ISO-8859-4", 28594};
    case WebEncoding::iso_8859_5:
        return {"ISO-8859-5", 28595};
    case WebEncoding::iso_8859_6:
        return {"ISO-8859-6", 28596};
    case WebEncoding::iso_8859_7:
        return {"ISO-8859-7", 28597};
    case WebEncoding::iso_8859_8:
    case WebEncoding::iso_8859_8_i: // the same characters; only the text direction differs
        return {"ISO-8859-8", 28598};
    case WebEncoding::iso_8859_13:
        return {"ISO-8859-13", 28603};
    case WebEncoding::iso_8859_15:
        return {"ISO-8859-15", 28605};
    case WebEncoding::koi8_r:
        return {"KOI8-R", 20866};
    case WebEncoding::koi8_u:
        return {"KOI8-U", 21866};
    case WebEncoding::macintosh:
        return {"MACINTOSH", 10000};
    case WebEncoding::windows_874:
        return {"CP874", 874};
    case WebEncoding::windows_1250:
        return {"CP1250", 1250};
    case WebEncoding::windows_1251:
        return {"CP1251", 1251};
    case WebEncoding::windows_1253:
        return {"CP1253", 1253};
    case WebEncoding::windows_1254:
        return {"CP1254", 1254};
    case WebEncoding::windows_1255:
        return {"CP1255", 1255};
    case WebEncoding::windows_1256:
        return {"CP1256", 1256};
    case WebEncoding::windows_1257:
        return {"CP1257", 1257};
    case WebEncoding::windows_1258:
        return {"CP1258", 1258};
    case WebEncoding::x_mac_cyrillic:
        return {"MAC-CYRILLIC", 10007};
    default:
        return {"CP1252", 1252};
    }
}

std::array<char32_t, 128> build_upper_half(WebEncoding encoding) {
    std::array<char32_t, 128> table{};
    if (const auto fixed = fixed_code_tables::iso_8859_upper_part(encoding)) {
        for (std::size_t at = 0; at < 0x20; ++at) // the C1 controls
            table[at] = static_cast<char32_t>(0x80 + at);
        std::ranges::copy(*fixed, table.begin() + 0x20);
        return table;
    }
    const Index index = build_index(single_byte_platform_name(encoding), 128,
                                    [](std::size_t at) { return bytes({0x80 + at}); });
    std::ranges::copy(index, table.begin());
    // Windows reads a byte 0x80-0x9F that its code page gives no character as the C1 control of
    // the same value, and browsers follow; glibc refuses such bytes.
    if (encoding >= WebEncoding::windows_874 && encoding <= WebEncoding::windows_1258)
        for (std::size_t at = 0; at < 0x20; ++at)
            if (table[at] == kNoCodePoint)
                table[at] = static_cast<char32_t>(0x80 + at);
    return table;
}

// The standard's Big5 and EUC-KR tables hold no private-use characters, while the Windows code
// pages map their user-defined rows there; such positions hold no character.
Index without_private_use(Index index) {
    for (char32_t& code_point : index)
        if (code_point >= 0xE000 && code_point <= 0xF8FF)
            code_point = kNoCodePoint;
    return index;
}

// Shift_JIS bytes of a JIS X 0208 position: lead 0x81-0x9F or 0xE0-0xFC, trail 0x40-0x7E or
// 0x80-0xFC.
std::string shift_jis_bytes(std::size_t pointer) {
    const std::size_t lead = pointer / 188;
    const std::size_t trail = pointer % 188;
    return bytes(
        {lead < 0x1F ? lead + 0x81 : lead + 0xC1, trail < 0x3F ? trail + 0x40 : trail + 0x41});
}

} // namespace

const std::array<char32_t, 128>& single_byte_upper_half(WebEncoding encoding) {
    // One slot per encoding, each filled once; the enumeration's values are small.
    static std::array<std::once_flag, 64> filled;
    static std::array<std::array<char32_t, 128>, 64> tables;
    const auto slot = static_cast<std::size_t>(encoding);
    std::call_once(filled.at(slot), [&] { tables[slot] = build_upper_half(encoding); });
    return tables[slot];
}

const Index& jis0208() {
    // The Windows form of Shift_JIS holds JIS X 0208 with the NEC and IBM extensions.
    static const Index index = build_index({"CP932", 932}, std::size_t{60} * 188, shift_jis_bytes);
    return index;
}

const Index& jis0212() {
    // Windows' EUC-JP code page has no JIS X 0212: there these rare characters read as U+FFFD.
    static const Index index =
        build_index({"EUC-JP", 20932}, std::size_t{94} * 94, [](std::size_t pointer) {
            return bytes({0x8F, pointer / 94 + 0xA1, pointer % 94 + 0xA1});
        });
    return index;
}

const Index& gb18030_two_byte() {
    static const Index index =
        build_index({"GB18030", 54936, 936}, std::size_t{126} * 190, [](std::size_t pointer) {
            const std::size_t trail = pointer % 190;
            return bytes({pointer / 190 + 0x81, trail < 0x3F ? trail + 0x40 : trail + 0x41});
        });
    return index;
}

const Index& big5() {
    static const Index index = without_private_use(
        build_index({"BIG5-HKSCS", 950}, std::size_t{126} * 157, [](std::size_t pointer) {
            const std::size_t trail = pointer % 157;
            return bytes({pointer / 157 + 0x81, trail < 0x3F ? trail + 0x40 : trail + 0x62});
        }));
    return index;
}

const Index& euc_kr() {
    static const Index index = without_private_use(
        build_index({"CP949", 949}, std::size_t{126} * 190, [](std::size_t pointer) {
            return bytes({pointer / 190 + 0x81, pointer % 190 + 0x41});
        }));
    return index;
}

} // namespace velmora::encoding_indexes
