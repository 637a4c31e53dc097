/*
 * Builds a JSON string literal by walking the text byte by byte and appending to the caller's
 * buffer, so what the buffer already holds is kept.
 */
#include "core/json/writer.h"

namespace velmora::json {

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default: {
            // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test
            // below; as unsigned it is 195 and is copied unchanged.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
        }
    }
    out += '"';
}

} // namespace velmora::json
