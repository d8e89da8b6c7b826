#include "settings/registry.h"

#include <windows.h>

#include <vector>

namespace registry {

namespace {
std::string SectionPath(const std::string& section) { return std::string(kCompanyKey) + "\\" + section; }
}  // namespace

std::optional<std::string> ReadString(const std::string& section, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::string> value;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<char> buffer(size + 1, '\0');
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
            ERROR_SUCCESS)
            value = std::string(buffer.data());  // up to the first NUL, whatever the stored size says
    }
    RegCloseKey(key);
    return value;
}

bool WriteString(const std::string& section, const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG status = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool DeleteSection(const std::string& section) {
    HKEY company = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kCompanyKey, 0, KEY_ALL_ACCESS, &company) != ERROR_SUCCESS) return false;
    const LONG status = RegDeleteTreeA(company, section.c_str());
    RegCloseKey(company);
    return status == ERROR_SUCCESS;
}

}  // namespace registry
