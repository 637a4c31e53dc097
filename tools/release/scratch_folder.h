#pragma once

// A new, empty folder of the tool's own under a temporary root, removed with everything in it
// when the object goes. Its name is fresh each time, so nothing that was there before (a file
// or link planted by someone else) is ever written through.

#include "core/failure.h"

#include <filesystem>

namespace velmora::release_tool {

class ScratchFolder {
public:
    // Creates "velmora-release-{random}" under `root`. Fails with a description when no such
    // folder can be made.
    static Described<ScratchFolder> create(const std::filesystem::path& root);

    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& path() const { return m_path; }

private:
    explicit ScratchFolder(std::filesystem::path path) : m_path(std::move(path)) {}

    std::filesystem::path m_path; // empty once moved from
};

} // namespace velmora::release_tool
