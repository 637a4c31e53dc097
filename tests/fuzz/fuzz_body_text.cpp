// Body decoding and proxy choice take text straight from a server or the environment; whatever
// they get, decoding must give well-formed UTF-8 and neither may crash.
//
// Input: one byte choosing a charset, then the body.

#include "core/text/text_decoding.h"
#include "core/text/utf.h"
#include "src/net/proxy.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const char* const kContentTypes[] = {
    "application/json",
    "application/json; charset=utf-8",
    "application/json; charset=utf-16",
    "application/json; charset=UTF-16BE",
    "text/plain; charset=\"windows-1252\"",
    "text/plain; charset=koi8-r",
    "text/plain; charset=iso-8859-8-i",
    "text/plain; charset=macintosh",
    "text/plain; q=1;charset=x-mac-cyrillic",
    "text/plain; charset=",
    "text/plain; charset=shift_jis",
    "text/plain; charset=euc-jp",
    "text/plain; charset=iso-2022-jp",
    "text/plain; charset=gbk",
    "text/plain; charset=gb18030",
    "text/plain; charset=big5",
    "text/plain; charset=euc-kr",
    "text/plain; charset=iso-2022-kr",
    "text/plain; charset=x-user-defined",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* content_type = kContentTypes[data[0] % std::size(kContentTypes)];
    const std::string text = velmora::decode_body_text(body, std::string_view(content_type));
    if (!velmora::is_valid_utf8(text))
        std::abort();
    // Decoding the charset itself from the body, as a hostile header would carry it.
    (void)velmora::charset_of_content_type(body);
    (void)velmora::is_excluded_from_proxy(body, "releases.velmora.example");
    return 0;
}
