#pragma once
// The stored settings, each described once: its registry name, its type
// (from the field it fills), the program that keeps it, where a load reads
// it, how a load corrects it, and its default when it is taken over from the
// older front-end. The save order, the load order and the migration are all
// drawn from this one table (settings/stored_values.cpp).

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "settings/settings_values.h"

namespace settings {

// Which program keeps a value.
enum class Keeps : uint8_t { Both, Fendrel, Quillet };

// How a save writes a value.
enum class SaveRule : uint8_t {
    Always,
    CheckedDrive,  // the checked entry of the drives menu; without one the value is left as it is
    Never,         // written where it is chosen (the encoder path), not by the save
    WhileOn,       // a flag written only while on and removed when off: a store that never had it on stays as it was
    UnlessDefault, // written only away from its default; a save deletes it otherwise (a missing value is the default)
    WhileChosen,   // "Verify": written while on or chosen (SettingsValues::verifyChosen), removed otherwise, so
                   // that a missing value leaves the check to the encoder (ChecksEachMp3)
};

// What a load does with a value it has read.
enum class LoadRule : uint8_t {
    AsRead,
    Bitrate,        // below 15: the default, written back at once
    Vbr,            // above 10: off
    StereoIndex,    // outside the program's channel modes: the default
    PriorityIndex,  // outside the program's priorities: the default
    EndsClose,      // "Shutdown" on turns "Close" off: the later one wins
    ParallelJobs,   // exactly "0" to "16"; any other text: the default
    ReplayGainMode, // 0 off, 1 track, 2 track and album; any other number: off
    VerifyChoice,   // a value read is a choice (SettingsValues::verifyChosen); none leaves the check to the encoder
};

// The field of SettingsValues a value fills; its type is the value's type.
using IntegerField = int32_t& (*)(SettingsValues&);
using FlagField = bool& (*)(SettingsValues&);
using TextField = std::string& (*)(SettingsValues&);
using StoredField = std::variant<IntegerField, FlagField, TextField>;

struct StoredValue {
    const char* name;  // the registry value name
    Keeps keeps;
    int loadStep;  // a load reads the values in rising steps; the table's order is the save order
    StoredField field;
    SaveRule save = SaveRule::Always;
    LoadRule load = LoadRule::AsRead;
    const char* migrated = nullptr;  // the text taken when the older front-end had none; nullptr: not taken over
    const char* oldName = nullptr;   // the name there, when it differs
};

// Every stored value, in the order a save writes them.
std::span<const StoredValue> StoredValues();

// True when the program keeps the value.
bool KeptBy(const StoredValue& value, Program program);
// The program's values in the order a load reads them.
std::vector<const StoredValue*> LoadOrder(Program program);
// The stored text of a field's value.
std::string StoredText(const StoredField& field, SettingsValues& values);

}  // namespace settings
