#pragma once

// Entry names as UTF-8. An entry whose language-encoding flag (bit 11) is set stores UTF-8;
// any other name is in code page 437, the encoding of the original DOS tools.

#include <string>
#include <string_view>

namespace velmora {

// Code page 437 bytes to UTF-8. Bytes below 0x80 are ASCII (NUL included, so a caller can still
// see and refuse it).
std::string cp437_to_utf8(std::string_view bytes);

// The entry name as UTF-8: `raw` read as UTF-8 (ill-formed sequences become U+FFFD) when
// `utf8_flag` is set, otherwise as code page 437.
std::string decode_entry_name(std::string_view raw, bool utf8_flag);

} // namespace velmora
