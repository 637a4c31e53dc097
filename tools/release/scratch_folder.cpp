/*
 * Makes a randomly named folder and ties its life to a ScratchFolder object. Creation itself tests
 * whether a name is free, so no gap lies between a check and its use.
 */
#include "tools/release/scratch_folder.h"

#include "core/system/file_ops.h"
#include "core/text/utf.h"

#include <cstdio>
#include <random>
#include <utility>

namespace velmora::release_tool {
namespace {

constexpr int kAttempts = 16;

std::string random_name() {
    std::random_device source;
    // The range is 48 bits, which fills exactly the 12 hexadecimal digits below; prefix, digits
    // and terminator take 29 of the 32 characters.
    std::uniform_int_distribution<unsigned long long> digits(0, 0xFFFF'FFFF'FFFFull);
    char name[32];
    std::snprintf(name, sizeof name, "velmora-release-%012llx", digits(source));
    return name;
}

} // namespace

Described<ScratchFolder> ScratchFolder::create(const std::filesystem::path& root) {
    if (root.empty())
        return fail("the system names no temporary folder");
    std::error_code error;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::filesystem::path candidate = root / random_name();
        // create_directory reports false, not an error, when the name is taken: try another.
        if (std::filesystem::create_directory(candidate, error))
            return ScratchFolder(std::move(candidate));
        // A real error, such as a missing root, would meet the next name too, so only taken names
        // are retried.
        if (error)
            break;
    }
    return fail("no temporary folder could be made in " + path_to_utf8(root) +
                (error ? " (" + error.message() + ")" : std::string()));
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, {})) {}

ScratchFolder::~ScratchFolder() {
    if (!m_path.empty())
        (void)remove_tree(m_path); // what cannot go stays in the temporary folder
}

} // namespace velmora::release_tool
