#pragma once
// The BladeEnc front-end takes over the settings and the shell verb of the
// older front-end it replaces ("Orvish", "Make mp3"), once, at its start.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/shell_verbs.h"

namespace migration {

inline const std::string kOldSection = "Orvish";
inline const std::string kNewSection = "Fendrel";
inline const std::string kOldVerb = "Make mp3";
inline const std::string kNewVerb = "Blade it";

// The values that go into the new section, in order, each from the old
// section (through readOld) or its default there, in the stored texts.
std::vector<std::pair<std::string, std::string>> MigratedValues(
    const std::function<std::optional<std::string>(const std::string&)>& readOld);

// Renames the old verb to the new one under one root; keys of the new verb
// that exist already are kept. Throws registry::Error when a write is refused.
void MigrateShellVerb(const shell_verbs::Root& root);

// When the old section exists: renames the old verb under the five roots,
// copies the values into the new section, deletes the old section and tells
// the user. A refused registry write ends it with a message and keeps the
// old section, so a later start tries again.
void MigrateOldSettings();

}  // namespace migration
