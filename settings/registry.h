#pragma once
// String values of the program's settings section below
// HKEY_CURRENT_USER\SOFTWARE\Kelvarin. Every call opens and closes its keys.

#include <optional>
#include <string>

namespace registry {

constexpr const char* kCompanyKey = "SOFTWARE\\Kelvarin";

// The value's text, or nothing when the section or the value is missing.
std::optional<std::string> ReadString(const std::string& section, const std::string& name);
// Writes the value, creating the keys when they are missing; false on failure.
bool WriteString(const std::string& section, const std::string& name, const std::string& value);
// Deletes the section with everything below it; used by tests and the restore of defaults.
bool DeleteSection(const std::string& section);

}  // namespace registry
