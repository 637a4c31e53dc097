#pragma once

// The code-point tables behind the legacy encodings, built once, on first use, from the
// platform's converter (iconv on Linux, the Windows code pages on Windows) and then kept for the
// life of the process. Each table is indexed by the position ("pointer") the decoders compute
// from a byte sequence; kNoCodePoint marks positions that hold no character. Building a table
// takes some ten thousand look-ups, once; the tables are read-only afterwards and safe to share
// between threads.

#include "core/text/web_encodings.h"

#include <array>
#include <vector>

namespace velmora::encoding_indexes {

inline constexpr char32_t kNoCodePoint = 0xFFFFFFFF;

using Index = std::vector<char32_t>;

// Bytes 0x80 to 0xFF of a single-byte encoding (is_single_byte); from fixed_code_tables.h for
// the three that Windows lacks.
const std::array<char32_t, 128>& single_byte_upper_half(WebEncoding encoding);

// JIS X 0208 with the Windows extensions, 60 rows of 188 (Shift_JIS, EUC-JP, ISO-2022-JP).
const Index& jis0208();
// JIS X 0212, 94 rows of 94 (EUC-JP after 0x8F).
const Index& jis0212();
// The two-byte part of GBK and gb18030, 126 rows of 190 (the four-byte part is in
// fixed_code_tables.h).
const Index& gb18030_two_byte();
// Big5 with the Hong Kong extensions, 126 rows of 157.
const Index& big5();
// EUC-KR with the Unified Hangul Code extensions, 126 rows of 190.
const Index& euc_kr();

} // namespace velmora::encoding_indexes
