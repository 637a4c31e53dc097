#pragma once

// A registry held in memory, so detection's rules can be checked where Windows is not. Keys keep
// their children in insertion order, which is the order enumeration gives them back.

#include "core/system/registry.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

struct NamedKey;

struct MemoryKey {
    std::map<std::string, std::string> values; // text values only; other types are simply absent
    std::vector<NamedKey> children; // a named struct: a pair of an incomplete type is refused
    bool name_readable = true;      // false: enumeration reports the child as unreadable
    bool openable = true;           // false: opening the child fails

    MemoryKey& child(const std::string& name);
};

struct NamedKey {
    std::string name;
    MemoryKey key;
};

inline MemoryKey& MemoryKey::child(const std::string& name) {
    for (auto& [child_name, key] : children)
        if (child_name == name)
            return key;
    return children.emplace_back(NamedKey{name, MemoryKey{}}).key;
}

class MemoryRegistry final : public Registry {
public:
    static constexpr std::string_view kUninstall =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    static constexpr std::string_view kUninstall32 =
        "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

    // The key `subkey` under `root`, created empty when missing.
    MemoryKey& key(RegistryRoot root, std::string_view subkey) {
        return m_keys[{root, std::string(subkey)}];
    }

    // An uninstall entry named `name` with the given text values.
    MemoryKey& add_entry(RegistryRoot root, std::string_view location, const std::string& name,
                         std::map<std::string, std::string> values) {
        MemoryKey& entry = key(root, location).child(name);
        entry.values = std::move(values);
        return entry;
    }

    std::unique_ptr<RegistryKey> open(RegistryRoot root, std::string_view subkey) const override {
        const auto found = m_keys.find({root, std::string(subkey)});
        if (found == m_keys.end())
            return nullptr;
        return std::make_unique<Key>(found->second);
    }

private:
    class Key final : public RegistryKey {
    public:
        explicit Key(const MemoryKey& key) : m_key(key) {}

        RegistryChild child(std::uint32_t index) const override {
            if (index >= m_key.children.size())
                return {RegistryChild::Status::no_more, {}};
            const auto& [name, key] = m_key.children[index];
            if (!key.name_readable)
                return {RegistryChild::Status::unreadable, {}};
            return {RegistryChild::Status::named, name};
        }
        std::unique_ptr<RegistryKey> open_child(std::string_view name) const override {
            for (const auto& [child_name, key] : m_key.children)
                if (child_name == name && key.openable)
                    return std::make_unique<Key>(key);
            return nullptr;
        }
        std::optional<std::string> read_text(std::string_view name) const override {
            const auto found = m_key.values.find(std::string(name));
            if (found == m_key.values.end())
                return std::nullopt;
            return found->second;
        }

    private:
        const MemoryKey& m_key;
    };

    std::map<std::pair<RegistryRoot, std::string>, MemoryKey> m_keys;
};

} // namespace velmora::testing
