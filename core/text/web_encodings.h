#pragma once

// The encodings a web client knows, and the labels that name them, as browsers read a charset:
// surrounding ASCII white space is ignored and ASCII letters match in either case. Several
// labels name something else than their words suggest ("latin1" and "ascii" are windows-1252,
// "gb2312" is GBK), and a few (ISO-2022-KR, HZ-GB-2312, ISO-2022-CN) name the replacement
// encoding, which turns a whole body into one U+FFFD so that text in them is never misread.

#include <optional>
#include <string_view>

namespace velmora {

// The single-byte encodings run from ibm866 to x_mac_cyrillic, and the Windows code pages
// among them from windows_874 to windows_1258; code relies on those runs.
enum class WebEncoding {
    utf8,
    ibm866,
    iso_8859_2,
    iso_8859_3,
    iso_8859_4,
    iso_8859_5,
    iso_8859_6,
    iso_8859_7,
    iso_8859_8,
    iso_8859_8_i,
    iso_8859_10,
    iso_8859_13,
    iso_8859_14,
    iso_8859_15,
    iso_8859_16,
    koi8_r,
    koi8_u,
    macintosh,
    windows_874,
    windows_1250,
    windows_1251,
    windows_1252,
    windows_1253,
    windows_1254,
    windows_1255,
    windows_1256,
    windows_1257,
    windows_1258,
    x_mac_cyrillic,
    gbk,
    gb18030,
    big5,
    euc_jp,
    iso_2022_jp,
    shift_jis,
    euc_kr,
    replacement,
    utf16be,
    utf16le,
    x_user_defined,
};

// The encoding a label names; absent for a label no browser knows.
std::optional<WebEncoding> encoding_for_label(std::string_view label);

} // namespace velmora
