/*
 * Reads and writes registry strings for the settings section and keeps the file-class keys.
 * Settings calls build their path with SectionPath and go through QueryString and SetString, which
 * convert between UTF-8 and the wide text Windows takes. The free functions report failure by
 * their result, while Section's read and write throw Error. Class lookups go through
 * HKEY_CLASSES_ROOT, but class writes pass through WriteKey, which picks one or two places. That
 * choice rests on a probe made once per process and kept in a static.
 */
#include "settings/registry.h"

#include <windows.h>

#include <vector>

#include "utils/utf8.h"

namespace registry {

namespace {

std::string SectionPath(const std::string& section) { return std::string(kCompanyKey) + "\\" + section; }

constexpr const char* kUserClasses = "Software\\Classes\\";

// One open key, closed when it goes out of scope.
class Key {
public:
    Key() = default;
    // An open that failed leaves key_ null, so nothing is closed then. Copying is deleted because
    // two owners would close the same handle twice.
    ~Key() { if (key_) RegCloseKey(key_); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

enum class Kind { Missing, String, Other };

// The value's kind and, for a string, its text up to the first NUL.
Kind QueryString(HKEY key, const std::string& name, std::string& text) {
    const std::wstring wideName = Widen(name);
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and asks for the type and the size in bytes. An empty name
    // becomes null, which stands for the key's default value.
    if (RegQueryValueExW(key, name.empty() ? nullptr : wideName.c_str(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return Kind::Missing;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return Kind::Other;
    // Stored strings need not end with a NUL, so one zeroed element more than the data needs ends
    // the text in every case. The extra element also covers an odd byte count, which the division
    // rounds down.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name.empty() ? nullptr : wideName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
        return Kind::Missing;
    text = Narrow(buffer.data());
    return Kind::String;
}

LONG SetString(HKEY key, const std::string& name, const std::string& value) {
    const std::wstring wideName = Widen(name);
    const std::wstring text = Widen(value);
    return RegSetValueExW(key, name.empty() ? nullptr : wideName.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

[[noreturn]] void FailedWrite(const std::string& name) {
    throw Error("Failed to set data for '" + name + "'");
}

}  // namespace

bool DeleteValue(const std::string& section, const std::string& name) {
    Key key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(SectionPath(section)).c_str(), 0, KEY_SET_VALUE, key.out()) !=
        ERROR_SUCCESS)
        return false;
    return RegDeleteValueW(key.get(), Widen(name).c_str()) == ERROR_SUCCESS;
}

// Unlike Section::read, this gives nothing for a value of another type instead of throwing, so a
// caller cannot tell it from a missing one.
std::optional<std::string> ReadString(const std::string& section, const std::string& name) {
    Key key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(SectionPath(section)).c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return std::nullopt;
    std::string text;
    if (QueryString(key.get(), name, text) != Kind::String) return std::nullopt;
    return text;
}

bool WriteString(const std::string& section, const std::string& name, const std::string& value) {
    Key key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Widen(SectionPath(section)).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.out(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    return SetString(key.get(), name, value) == ERROR_SUCCESS;
}

bool DeleteSection(const std::string& section) {
    Key company;
    // The parent is opened, not the section, because RegDeleteTreeW takes the subkey to delete by
    // its name below an open key.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(kCompanyKey).c_str(), 0, KEY_ALL_ACCESS, company.out()) != ERROR_SUCCESS) return false;
    // Removes the subkey itself too.
    return RegDeleteTreeW(company.get(), Widen(section).c_str()) == ERROR_SUCCESS;
}

bool SectionExists(const std::string& section) {
    Key key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, Widen(SectionPath(section)).c_str(), 0, KEY_READ, key.out()) == ERROR_SUCCESS;
}

std::optional<std::string> Section::read(const std::string& name) {
    Key key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(SectionPath(section_)).c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return std::nullopt;
    std::string text;
    switch (QueryString(key.get(), name, text)) {
    case Kind::Missing: return std::nullopt;
    // A value of another type is kept apart from a missing one, so that wrongly typed data is
    // reported and not silently taken as unset.
    case Kind::Other: throw Error("Invalid data type for '" + name + "'");
    case Kind::String: break;
    }
    return text;
}

// Returns nothing and drops the result of the deletion, so a refused deletion passes as quietly as
// a missing value.
void Section::remove(const std::string& name) {
    Key key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(SectionPath(section_)).c_str(), 0, KEY_SET_VALUE, key.out()) ==
        ERROR_SUCCESS)
        RegDeleteValueW(key.get(), Widen(name).c_str());
}

void Section::write(const std::string& name, const std::string& value) {
    if (!WriteString(section_, name, value)) FailedWrite(name);
}

namespace classes {

namespace {

bool Visible(const std::string& key) {
    Key open;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, Widen(key).c_str(), 0, KEY_READ, open.out()) == ERROR_SUCCESS;
}


// Whether the shell's view of the classes shows the user's own classes, found
// once with a short-lived probe key.
bool SystemJoinsUserClasses() {
    // The lambda runs on the first call, and later calls reuse its answer, so the probe key is
    // created at most once per process.
    static const bool joins = [] {
        const std::string probe = "Kelvarin.ClassesProbe";
        Key user;
        // A volatile key is held in memory and not saved with the hive, so a probe left behind by
        // a forced end does not last.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, Widen(kUserClasses + probe).c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_WRITE, nullptr, user.out(), nullptr) != ERROR_SUCCESS)
            return true;
        const bool seen = Visible(probe);
        RegDeleteKeyW(HKEY_CURRENT_USER, Widen(kUserClasses + probe).c_str());
        return seen;
    }();
    return joins;
}

// Opens (creating) the key in the user's classes and, where the shell does
// not see those, in the shared classes too; calls `fill` on each.
template <class Fill>
void WriteKey(const std::string& key, Fill fill) {
    {
        // The user's classes come first and must succeed: a refusal throws before the shared
        // classes are touched. `fill` may run twice, once per key, so it must give the same result
        // each time and report failure by returning false.
        Key user;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, Widen(kUserClasses + key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            user.out(), nullptr) != ERROR_SUCCESS ||
            !fill(user.get()))
            FailedWrite(key);
    }
    if (SystemJoinsUserClasses()) return;
    Key shared;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, Widen(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, shared.out(), nullptr) !=
            ERROR_SUCCESS ||
        !fill(shared.get()))
        FailedWrite(key);
}

}  // namespace

std::optional<std::string> ReadDefault(const std::string& key) {
    Key open;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Widen(key).c_str(), 0, KEY_READ, open.out()) != ERROR_SUCCESS) return std::nullopt;
    std::string text;
    if (QueryString(open.get(), "", text) != Kind::String) return std::nullopt;
    return text;
}

bool KeyExists(const std::string& key) { return Visible(key); }

void CreateKey(const std::string& key) {
    WriteKey(key, [](HKEY) { return true; });
}

void WriteDefault(const std::string& key, const std::string& value) {
    WriteKey(key, [&](HKEY open) { return SetString(open, "", value) == ERROR_SUCCESS; });
}

void CopyValues(const std::string& from, const std::string& to) {
    struct Value {
        std::string name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // All values are gathered before anything is written, since WriteKey may need them for two
    // targets. When the source cannot be opened the list stays empty, and the target key is still
    // created.
    std::vector<Value> values;
    Key source;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Widen(from).c_str(), 0, KEY_READ, source.out()) == ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            // A value name has at most 16383 characters, so this holds the longest one with its
            // NUL.
            std::vector<wchar_t> name(16384);
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD type = 0;
            DWORD size = 0;
            if (RegEnumValueW(source.get(), index, name.data(), &nameLength, nullptr, &type, nullptr, &size) !=
                ERROR_SUCCESS)
                break;
            std::vector<BYTE> data(size);
            // The first call replaced nameLength with the length of the name it found, without the
            // NUL. It must be the buffer's capacity again, or the second call would find the
            // buffer too small.
            nameLength = static_cast<DWORD>(name.size());
            if (RegEnumValueW(source.get(), index, name.data(), &nameLength, nullptr, &type, data.data(), &size) !=
                ERROR_SUCCESS)
                break;
            data.resize(size);
            values.push_back({Narrow(std::wstring_view(name.data(), nameLength)), type, std::move(data)});
        }
    }
    // Types and bytes go over unchanged, so an expandable string stays expandable and binary data
    // stays intact. Values the target already has under other names are left as they are.
    WriteKey(to, [&](HKEY target) {
        for (const Value& value : values)
            if (RegSetValueExW(target, value.name.empty() ? nullptr : Widen(value.name).c_str(), 0, value.type,
                               value.data.data(), static_cast<DWORD>(value.data.size())) != ERROR_SUCCESS)
                return false;
        return true;
    });
}

void DeleteTree(const std::string& key) {
    // RegDeleteTree removes the named key itself too.
    RegDeleteTreeW(HKEY_CURRENT_USER, Widen(kUserClasses + key).c_str());
    // Runs after the user's own copy is gone, so that a copy in the shared classes is reached too.
    // Neither result is checked.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, Widen(key).c_str());
}

}  // namespace classes

}  // namespace registry
