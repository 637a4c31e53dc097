// Any bytes through the strict JSON reader: it must end in a value or a description, never in a
// crash, a hang or unbounded recursion.

#include "core/json/reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = velmora::json::read_document(
        text, 127, [](velmora::json::Reader& reader) { reader.skip_value(); });
    if (!read && read.error().text().empty())
        __builtin_trap();
    return 0;
}
