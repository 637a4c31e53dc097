#pragma once

// Where the ZIP reader takes its bytes from: a file on disk, or bytes in memory (fuzzing, tests).
// The reader asks only for ranges by offset, so an archive is never held whole in memory.

#include "core/failure.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

class ZipSource {
public:
    virtual ~ZipSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads up to buffer.size() bytes starting at `offset`; fewer only at the end of the source.
    // Fails with an operating-system failure's description.
    virtual Described<std::size_t> read_at(std::uint64_t offset, std::span<char> buffer) const = 0;
};

// Bytes in memory; the view must outlive the source.
class MemoryZipSource final : public ZipSource {
public:
    explicit MemoryZipSource(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    Described<std::size_t> read_at(std::uint64_t offset, std::span<char> buffer) const override;

private:
    std::string_view m_bytes;
};

// An archive file opened for reading. The size is taken once, when the file is opened.
class ArchiveFile final : public ZipSource {
public:
    // Fails with the operating system's description ("... (os error N)").
    static Described<ArchiveFile> open(const std::filesystem::path& path);

    ArchiveFile(ArchiveFile&&) noexcept;
    ArchiveFile& operator=(ArchiveFile&&) noexcept;
    ~ArchiveFile() override;

    std::uint64_t size() const override { return m_size; }
    Described<std::size_t> read_at(std::uint64_t offset, std::span<char> buffer) const override;

private:
    struct Handle;
    ArchiveFile(std::unique_ptr<Handle> handle, std::uint64_t size);

    std::unique_ptr<Handle> m_handle;
    std::uint64_t m_size = 0;
};

} // namespace velmora
