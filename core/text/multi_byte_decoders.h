#pragma once

// Decoders of the legacy East Asian encodings, byte by byte as browsers decode them: the same
// states, the same positions into the code-point tables (encoding_indexes.h), and the same
// recovery after an error. A malformed or unmapped sequence becomes one U+FFFD; when the byte
// that broke a sequence is ASCII it is read again on its own, so markup after a stray lead byte
// survives. None of them fails; each returns well-formed UTF-8.

#include <string>
#include <string_view>

namespace velmora {

std::string decode_shift_jis(std::string_view bytes);
std::string decode_euc_jp(std::string_view bytes);
std::string decode_iso_2022_jp(std::string_view bytes);
// gb18030, also used for GBK, whose decoder is the same.
std::string decode_gb18030(std::string_view bytes);
std::string decode_big5(std::string_view bytes);
std::string decode_euc_kr(std::string_view bytes);

} // namespace velmora
