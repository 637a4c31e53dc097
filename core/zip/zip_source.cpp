/*
 * Copies byte ranges out of a memory view, shortened where the view ends.
 */
#include "core/zip/zip_source.h"

#include <algorithm>
#include <cstring>

namespace velmora {

Described<std::size_t> MemoryZipSource::read_at(std::uint64_t offset,
                                                std::span<char> buffer) const {
    // Keeps the subtraction below from wrapping: with 10 bytes, offset 12 gives 0 and offset 8 at
    // most 2.
    if (offset >= m_bytes.size())
        return 0;
    const auto count = std::min<std::uint64_t>(buffer.size(), m_bytes.size() - offset);
    std::memcpy(buffer.data(), m_bytes.data() + offset, static_cast<std::size_t>(count));
    return static_cast<std::size_t>(count);
}

} // namespace velmora
