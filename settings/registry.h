#pragma once
// Registry input and output, nothing else: string values of the program's
// settings section below HKEY_CURRENT_USER\SOFTWARE\Kelvarin, and the keys of
// the file classes that carry the shell verbs. Every call opens and closes
// its keys. What the texts mean is decided elsewhere (settings_values.h).

#include <optional>
#include <stdexcept>
#include <string>

namespace registry {

constexpr const char* kCompanyKey = "SOFTWARE\\Kelvarin";

// The value's text, or nothing when the section or the value is missing or
// the value is not a string.
std::optional<std::string> ReadString(const std::string& section, const std::string& name);
// Writes the value, creating the keys when they are missing; false on failure.
bool WriteString(const std::string& section, const std::string& name, const std::string& value);
// Deletes one value of the section; false when it was not there or could not be deleted.
bool DeleteValue(const std::string& section, const std::string& name);
// Deletes the section with everything below it; false when it was not there or could not be deleted.
bool DeleteSection(const std::string& section);
// Whether the section exists.
bool SectionExists(const std::string& section);

// A value that cannot be read as a string, or a write the system refused.
// The text names the value: "Invalid data type for 'Bitrate'".
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One settings section, for the settings store: the reads and writes of one
// operation, which ends at the first error.
class Section {
public:
    explicit Section(std::string section) : section_(std::move(section)) {}
    virtual ~Section() = default;
    // The value's text; nothing when the section or the value is missing.
    // Throws Error when the value is stored under another type than a string.
    virtual std::optional<std::string> read(const std::string& name);
    // Throws Error when the system refuses the write.
    virtual void write(const std::string& name, const std::string& value);
    // Deletes the value; nothing happens when it is missing.
    virtual void remove(const std::string& name);
    const std::string& name() const { return section_; }

private:
    std::string section_;
};

// ---- file classes -------------------------------------------------------------
// Lookups read the classes as the shell sees them (HKEY_CLASSES_ROOT). Writes
// go to the current user's own classes, HKEY_CURRENT_USER\Software\Classes,
// which a program without administrator rights may change and which Windows
// joins into the shell's view. Where the system does not join them (Wine), a
// written key that the shell cannot see is written into the shared classes
// too, so the shell finds it there.
namespace classes {

// The default value of the key, or nothing when the key or its default value is missing.
std::optional<std::string> ReadDefault(const std::string& key);
bool KeyExists(const std::string& key);
// Creates the key (and the keys above it); throws Error when refused.
void CreateKey(const std::string& key);
// Creates the key and sets its default value; throws Error when refused.
void WriteDefault(const std::string& key, const std::string& value);
// Copies every value of the key `from` into the key `to`, creating it; throws Error when refused.
void CopyValues(const std::string& from, const std::string& to);
// Deletes the key with its subkeys wherever the shell sees it; a missing key,
// or one the system protects, is passed over.
void DeleteTree(const std::string& key);

}  // namespace classes

}  // namespace registry
