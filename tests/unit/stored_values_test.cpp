// The table of stored settings: what a save writes, a load reads back into
// the same fields, for each program.

#include <gtest/gtest.h>

#include <map>

#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "settings/settings_values.h"
#include "settings/stored_values.h"

using namespace settings;

namespace {

// Keeps the values in a map, so the test touches no real settings. A missing name reads as
// nullopt, which stays distinct from a stored empty string.
class MemorySection : public registry::Section {
public:
    MemorySection() : registry::Section("Memory") {}
    std::optional<std::string> read(const std::string& name) override {
        const auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    void write(const std::string& name, const std::string& value) override { values[name] = value; }
    std::map<std::string, std::string> values;
};

// Every value of the program away from its default, within what a load keeps.
SettingsValues NonDefaultValues(Program program) {
    // A field left at its default would compare equal even if it were never saved or loaded, so a
    // new stored setting needs a line here.
    SettingsValues v;
    v.drive = 3;
    v.crc = v.deleteSource = v.copy = v.copyright = true;
    v.shutdownAtEnd = true;
    v.estimateForBatch = false;
    v.saveList = v.autostart = true;
    v.bitrate = 192;
    v.stereo = 2;
    v.tree = 2;
    v.position = {11, 22};
    v.shell = v.offSpace = v.offOverwrite = v.deleteBad = true;
    v.output = "D:\\out\\";
    v.recent = {"D:\\a\\", "D:\\b\\", "D:\\c\\", "D:\\d\\", "D:\\e\\"};
    v.encoderPath = "C:\\tools\\encoder.exe";
    v.splitCue = false;
    // Sets just the chosen program's own fields; one that its save does not write would come back
    // as the default and break the comparison.
    if (program == Program::Fendrel) {
        v.privateBit = true;
        v.priority = 4;
    } else {
        v.psycho = v.block = v.quality = v.cutoff = true;
        v.vbr = 5;
        v.infoTag = false;
        v.other = "-q 2";
    }
    return v;
}

TEST(StoredValuesTest, WhatASaveWritesALoadReadsBackIntoTheSameFields) {
    for (const ProgramProfile* profile : {&FendrelProfile(), &QuilletProfile()}) {
        const Program program = ProgramOf(*profile);
        SCOPED_TRACE(profile->appTitle);
        const SettingsValues saved = NonDefaultValues(program);
        MemorySection section;
        for (const auto& [name, text] : SavedValues(saved, program, saved.drive)) {
            // Checked before the write, since the map would silently replace the earlier value.
            EXPECT_EQ(section.values.count(name), 0u) << name << " is written twice";
            section.write(name, text);
        }
        // The encoder path is stored separately, under a name that depends on the program.
        section.write(EncoderPathValueName(program), saved.encoderPath);

        const SettingsValues defaults = DefaultValues(*profile, {0, 0});
        // Starting from defaults means that whatever the load skips keeps its default and shows up
        // as a difference from saved, such as position {0, 0} against {11, 22}.
        SettingsValues loaded = defaults;
        const LoadOutcome outcome = LoadValues(section, program, defaults, profile->stereoNames.size(),
                                               profile->priorityNames.size(), loaded);
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(loaded, saved);
    }
}

}  // namespace
