#pragma once

// Read-only access to the Windows registry, as much of it as detection needs: open a key, walk
// its child keys, read a value as text. Windows reads the real registry in its 64-bit view;
// other systems have no uninstall registry, so there every key is missing and detection finds
// nothing. Tests give detection a registry held in memory through the same interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

enum class RegistryRoot { current_user, local_machine };

// What enumerating a child key by index gave.
struct RegistryChild {
    enum class Status {
        named,      // `name` holds the child's name
        unreadable, // the child exists but its name cannot be read; skip it and go on
        no_more,    // the index is past the last child (or the key cannot be enumerated further)
    };
    Status status;
    std::string name;
};

class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // The child at `index` (0, 1, ...). Names are UTF-8.
    virtual RegistryChild child(std::uint32_t index) const = 0;
    // The child key named `name`, opened for reading; nothing when it cannot be opened.
    virtual std::unique_ptr<RegistryKey> open_child(std::string_view name) const = 0;
    // The value `name` as text by read_registry_text; nothing when it is missing, cannot be
    // read or is not text.
    virtual std::optional<std::string> read_text(std::string_view name) const = 0;
};

class Registry {
public:
    virtual ~Registry() = default;

    // The key `subkey` (backslash-separated) under `root`, opened for reading; nothing when it
    // does not exist or cannot be opened.
    virtual std::unique_ptr<RegistryKey> open(RegistryRoot root, std::string_view subkey) const = 0;
};

// The system's registry: the Win32 registry in its 64-bit view on Windows, an empty one
// elsewhere. Stateless and safe to use from several threads.
const Registry& system_registry();

// The registry value types that detection tells apart.
enum class RegistryValueType { string, expandable_string, multi_string, other };

// A value's stored bytes as text: REG_SZ and REG_EXPAND_SZ as stored (references to environment
// variables are not expanded), REG_MULTI_SZ with its strings joined by line feeds. The bytes are
// little-endian UTF-16; trailing NUL characters are dropped, a stray last byte is ignored, and
// ill-formed UTF-16 is decoded with U+FFFD. Other types are no text.
std::optional<std::string> read_registry_text(RegistryValueType type,
                                              std::span<const std::byte> data);

// A key name read from the registry as UTF-8, or nothing when it is not well-formed UTF-16.
std::optional<std::string> registry_key_name(std::u16string_view units);

} // namespace velmora
