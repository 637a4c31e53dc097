// Feeds arbitrary bytes to the ZIP reader as an archive in memory: the end records, the central
// directory, every entry's local header and its data (capped, so a bomb cannot stall a run).

#include "core/placing/enclosed_name.h"
#include "core/zip/zip_archive.h"
#include "core/zip/zip_entry_stream.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uint64_t kMostBytesPerInput = 8u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    MemoryZipSource source(std::string_view(reinterpret_cast<const char*>(data), size));
    auto archive = ZipArchive::read(source);
    if (!archive)
        return 0;
    auto entries = archive->entries();
    std::uint64_t produced = 0;
    char buffer[16384];
    for (;;) {
        auto entry = entries.next();
        if (!entry || !*entry)
            break;
        (void)enclosed_name_components((*entry)->name);
        auto stream = ZipEntryStream::open(*archive, **entry);
        if (!stream)
            continue;
        while (produced < kMostBytesPerInput) {
            auto got = stream->read(buffer);
            if (!got || *got == 0)
                break;
            produced += *got;
        }
    }
    return 0;
}
