#include "core/system/registry.h"
#include "core/text/utf.h"
#include "core/text/utf_win.h"

#include <vector>
#include <windows.h>

namespace velmora {
namespace {

// Always the 64-bit view: the 32-bit setups' entries are read through their own location under
// Wow6432Node, never through redirection.
constexpr REGSAM kReadAccess = KEY_READ | KEY_WOW64_64KEY;

// Longer names are passed over; registry key names are at most 255 characters in practice.
constexpr DWORD kMaxKeyNameUnits = 2047;

HKEY root_handle(RegistryRoot root) {
    return root == RegistryRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

RegistryValueType value_type(DWORD type) {
    switch (type) {
    case REG_SZ:
        return RegistryValueType::string;
    case REG_EXPAND_SZ:
        return RegistryValueType::expandable_string;
    case REG_MULTI_SZ:
        return RegistryValueType::multi_string;
    default:
        return RegistryValueType::other;
    }
}

class Win32Key final : public RegistryKey {
public:
    explicit Win32Key(HKEY key) : m_key(key) {}
    ~Win32Key() override { RegCloseKey(m_key); }
    Win32Key(const Win32Key&) = delete;
    Win32Key& operator=(const Win32Key&) = delete;

    static std::unique_ptr<RegistryKey> open(HKEY parent, std::string_view name) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(parent, utf8_to_wide(name).c_str(), 0, kReadAccess, &key) !=
            ERROR_SUCCESS)
            return nullptr;
        return std::make_unique<Win32Key>(key);
    }

    RegistryChild child(std::uint32_t index) const override {
        wchar_t name[kMaxKeyNameUnits + 1];
        DWORD length = kMaxKeyNameUnits + 1;
        const LSTATUS status =
            RegEnumKeyExW(m_key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA)
            return {RegistryChild::Status::unreadable, {}};
        // Any other failure (the key was deleted, access withdrawn) would repeat for every later
        // index, so it ends the walk like ERROR_NO_MORE_ITEMS instead of looping on.
        if (status != ERROR_SUCCESS)
            return {RegistryChild::Status::no_more, {}};
        auto text =
            registry_key_name(std::u16string_view(reinterpret_cast<const char16_t*>(name), length));
        if (!text)
            return {RegistryChild::Status::unreadable, {}};
        return {RegistryChild::Status::named, std::move(*text)};
    }

    std::unique_ptr<RegistryKey> open_child(std::string_view name) const override {
        return open(m_key, name);
    }

    std::optional<std::string> read_text(std::string_view name) const override {
        const std::wstring wide_name = utf8_to_wide(name);
        std::vector<std::byte> data;
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(m_key, wide_name.c_str(), nullptr, &type, nullptr, &size);
        // The value may grow between the two calls; ask again with the new size.
        while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
            data.resize(size);
            status = RegQueryValueExW(m_key, wide_name.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &size);
            if (status == ERROR_SUCCESS) {
                data.resize(size);
                return read_registry_text(value_type(type), data);
            }
        }
        return std::nullopt;
    }

private:
    HKEY m_key;
};

class Win32Registry final : public Registry {
public:
    std::unique_ptr<RegistryKey> open(RegistryRoot root, std::string_view subkey) const override {
        return Win32Key::open(root_handle(root), subkey);
    }
};

} // namespace

const Registry& system_registry() {
    static const Win32Registry registry;
    return registry;
}

} // namespace velmora
