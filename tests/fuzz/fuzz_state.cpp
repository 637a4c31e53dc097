// Any bytes as a state file: a State or a description. A State read back from what it writes
// must be the same State.

#include "core/records/state_store.h"
#include "core/text/utf.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!velmora::is_valid_utf8(text)) // load_state gives up on such files before parsing
        return 0;
    const auto state = velmora::parse_state(text);
    if (!state)
        return 0;
    const auto again = velmora::parse_state(velmora::format_state(*state));
    if (!again || *again != *state)
        __builtin_trap();
    return 0;
}
