// Any bytes as an address: parsed or refused. A serialized address must parse back to itself.

#include "core/url/url.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto url = velmora::url::parse_url(text);
    if (!url)
        return 0;
    const std::string serialized = url->serialize();
    const auto again = velmora::url::parse_url(serialized);
    if (!again || again->serialize() != serialized)
        __builtin_trap();
    return 0;
}
