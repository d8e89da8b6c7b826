// Stored setting texts without a registry: integers and booleans, the load
// corrections and fallbacks, the save order, the migrated values, and
// "Check each MP3", on by default with the encoder that ships beside quillet.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "settings/migration.h"
#include "settings/settings_values.h"
#include "tests/support/clean_registry.h"

using namespace settings;

namespace {

// A section held in memory; names compare without regard to case, as the registry's do.
class FakeSection : public registry::Section {
public:
    FakeSection() : registry::Section("Fake") {}
    std::optional<std::string> read(const std::string& name) override {
        ++reads;
        // The fault is raised before the lookup, so it happens whether or not values holds that
        // name.
        if (Lower(name) == Lower(wrongType)) throw registry::Error("Invalid data type for '" + name + "'");
        // A linear search, because the map's own find compares letter case and would miss
        // "BITRATE" when asked for "Bitrate".
        for (const auto& [stored, text] : values)
            if (Lower(stored) == Lower(name)) return text;
        return std::nullopt;
    }
    void write(const std::string& name, const std::string& value) override {
        // Kept apart from values so that a test sees exactly what a load wrote and in which order;
        // the map would sort the names and hide repeated writes.
        writes.emplace_back(name, value);
        values[name] = value;
    }
    static std::string Lower(std::string text) {
        // tolower is undefined for negative values, which is what bytes above 127 are when char is
        // signed.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    std::map<std::string, std::string> values;
    std::string wrongType;
    std::vector<std::pair<std::string, std::string>> writes;
    int reads = 0;
};

// Left comes first, then top.
const Position kCentre{100, 50};

SettingsValues Load(FakeSection& section, const ProgramProfile& profile, LoadOutcome* outcome = nullptr) {
    const SettingsValues defaults = DefaultValues(profile, kCentre);
    // The values start out as the defaults, but LoadValues gets the two separately: the defaults
    // are the fallbacks for each setting, while values is the state that remains where a load
    // breaks off.
    SettingsValues values = defaults;
    // The numbers of channel mode and priority names serve as upper limits for the stored indexes,
    // so the same stored number can be valid for one program and not for the other.
    const LoadOutcome result = LoadValues(section, ProgramOf(profile), defaults, profile.stereoNames.size(),
                                          profile.priorityNames.size(), values);
    if (outcome) *outcome = result;
    return values;
}

TEST(SettingsValuesTest, IntegersAreDecimalOrHexadecimalWithinThirtyTwoBits) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // Hexadecimal covers the whole 32-bit pattern, so 0xFFFFFFFF is -1, while a decimal must fit
    // the signed range and 2147483648 is refused. A leading space is accepted, but anything left
    // over behind the digits makes the text invalid.
    const Case cases[] = {
        {"128", 128}, {"0", 0}, {"-5", -5}, {"+7", 7}, {"0x2", 2}, {"0X1f", 31}, {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt},
        {"0x100000000", std::nullopt}, {"", std::nullopt}, {"12a", std::nullopt}, {" 12", 12}, {"12 ", std::nullopt},
        {"0x", std::nullopt}, {"abc", std::nullopt}, {"1.5", std::nullopt}, {"-", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
    // Any number other than 0 counts as true, not just 1.
    EXPECT_TRUE(BooleanOr(std::string("2"), false));
    EXPECT_FALSE(BooleanOr(std::string("0"), true));
    EXPECT_TRUE(BooleanOr(std::string("yes"), true)) << "not a number: the default";
    EXPECT_TRUE(BooleanOr(std::nullopt, true));
}

TEST(SettingsValuesTest, AnEmptySectionGivesTheFirstStartStateAndWritesNothing) {
    for (const ProgramProfile* profile : {&FendrelProfile(), &QuilletProfile()}) {
        FakeSection section;
        LoadOutcome outcome;
        const SettingsValues values = Load(section, *profile, &outcome);
        EXPECT_EQ(values, DefaultValues(*profile, kCentre));
        // The comparison above would hold for whatever DefaultValues returns; these lines pin down
        // the defaults themselves.
        EXPECT_EQ(values.bitrate, 128);
        EXPECT_EQ(values.priority, 2);
        EXPECT_TRUE(values.estimateForBatch);
        EXPECT_TRUE(values.infoTag);
        EXPECT_TRUE(values.splitCue);
        EXPECT_TRUE(TagRulesOf(values).splitsImages) << "images are split by their cue sheet by default";
        EXPECT_EQ(values.position, kCentre);
        EXPECT_EQ(values.encoderPath, profile->encoderDefaultPath);
        EXPECT_TRUE(section.writes.empty());
        EXPECT_TRUE(outcome.error.empty());
    }
}

TEST(SettingsValuesTest, LoadCorrectsAndFallsBackAsStored) {
    struct Case {
        const char* what;
        const ProgramProfile& profile;
        std::map<std::string, std::string> stored;
        // Looks only at the fields its case is about; the writes beside it are compared in full,
        // so an unexpected write fails the case.
        std::function<void(const SettingsValues&)> check;
        std::vector<std::pair<std::string, std::string>> writes;
    };
    const Case cases[] = {
        {"a bitrate below 15 becomes 128 and is written back", QuilletProfile(), {{"Bitrate", "10"}},
         [](const SettingsValues& v) { EXPECT_EQ(v.bitrate, 128); }, {{"Bitrate", "128"}}},
        {"a bitrate that is no number gives 128 and keeps its text", QuilletProfile(), {{"Bitrate", "fast"}},
         [](const SettingsValues& v) { EXPECT_EQ(v.bitrate, 128); }, {}},
        {"15 stays", FendrelProfile(), {{"Bitrate", "15"}}, [](const SettingsValues& v) { EXPECT_EQ(v.bitrate, 15); }, {}},
        {"VBR above 10 loads as off, not written back", QuilletProfile(), {{"VBR", "11"}},
         [](const SettingsValues& v) {
             // The stored number is the quality plus one, with 0 for off. Quality ends at 9, so 10
             // is the highest valid value and 11 would be a quality of 10.
             EXPECT_EQ(v.vbr, 0);
             EXPECT_EQ(VbrCaption(v.vbr), "Off");
         },
         {}},
        {"VBR 10 is quality 9", QuilletProfile(), {{"VBR", "10"}},
         [](const SettingsValues& v) { EXPECT_EQ(VbrCaption(v.vbr), "9"); }, {}},
        {"VBR 1 is quality 0", QuilletProfile(), {{"VBR", "1"}},
         [](const SettingsValues& v) { EXPECT_EQ(VbrCaption(v.vbr), "0"); }, {}},
        {"a hexadecimal tree depth", QuilletProfile(), {{"Tree", "0x2"}},
         [](const SettingsValues& v) { EXPECT_EQ(v.tree, 2); }, {}},
        {"both end actions: shutdown wins", FendrelProfile(), {{"Close", "1"}, {"Shutdown", "1"}},
         [](const SettingsValues& v) {
             // The two end actions exclude each other after a load, although both are stored as 1.
             // Nothing is written back, so the stored pair stays as it is.
             EXPECT_FALSE(v.closeAtEnd);
             EXPECT_TRUE(v.shutdownAtEnd);
         },
         {}},
        {"names in other letter case", QuilletProfile(), {{"offoverwrite", "1"}, {"BITRATE", "192"}},
         [](const SettingsValues& v) {
             EXPECT_TRUE(v.offOverwrite);
             EXPECT_EQ(v.bitrate, 192);
         },
         {}},
        {"ReplayGain 2 is track and album, Verify on", FendrelProfile(), {{"ReplayGain", "2"}, {"Verify", "1"}},
         [](const SettingsValues& v) {
             EXPECT_EQ(v.replayGain, kReplayGainAlbum);
             EXPECT_TRUE(v.verify);
         },
         {}},
        {"SplitCue 0: an image is queued as one file", FendrelProfile(), {{"SplitCue", "0"}},
         [](const SettingsValues& v) {
             EXPECT_FALSE(v.splitCue);
             EXPECT_FALSE(TagRulesOf(v).splitsImages);
             // Turning off the splitting leaves the other rule alone: tags are still taken from
             // the sources.
             EXPECT_TRUE(TagRulesOf(v).fromSources);
         },
         {}},
        {"a ReplayGain mode outside 0 to 2 loads as off", QuilletProfile(), {{"ReplayGain", "3"}},
         [](const SettingsValues& v) { EXPECT_EQ(v.replayGain, kReplayGainOff); }, {}},
        {"a priority outside the names loads as Lower", FendrelProfile(), {{"Priority", "6"}},
         [](const SettingsValues& v) { EXPECT_EQ(v.priority, 2); }, {}},
        {"a negative priority loads as Lower", FendrelProfile(), {{"Priority", "-1"}},
         [](const SettingsValues& v) { EXPECT_EQ(v.priority, 2); }, {}},
        {"fendrel has five channel modes", FendrelProfile(), {{"Stereo", "4"}},
         [](const SettingsValues& v) { EXPECT_EQ(v.stereo, 4); }, {}},
        {"quillet has four: 4 loads as Stereo", QuilletProfile(), {{"Stereo", "4"}},
         [](const SettingsValues& v) { EXPECT_EQ(v.stereo, 0); }, {}},
        {"position, texts and the encoder path", FendrelProfile(),
         {{"Top", "-20"}, {"Left", "0x10"}, {"Output", "D:\\mp3"}, {"Recent3", "E:\\x"}, {"BladePath", "C:\\b.exe"}},
         [](const SettingsValues& v) {
             // The stored pairs are Top -20 and Left 0x10, which is 16. A negative coordinate is
             // kept, as a window may lie partly off the screen or on another monitor.
             EXPECT_EQ(v.position, (Position{16, -20}));
             EXPECT_EQ(v.output, "D:\\mp3");
             // The number in "Recent3" is the array index, counted from 0.
             EXPECT_EQ(v.recent[3], "E:\\x");
             // One field serves both programs, but the stored name differs: BladePath for fendrel,
             // LamePath for quillet.
             EXPECT_EQ(v.encoderPath, "C:\\b.exe");
         },
         {}},
        {"quillet's own values", QuilletProfile(),
         {{"InfoTag", "0"}, {"Other", "--nores"}, {"LamePath", "C:\\lame.exe"}, {"Psycho", "1"}},
         [](const SettingsValues& v) {
             EXPECT_FALSE(v.infoTag);
             EXPECT_EQ(v.other, "--nores");
             EXPECT_EQ(v.encoderPath, "C:\\lame.exe");
             EXPECT_TRUE(v.psycho);
         },
         {}},
    };
    for (const Case& c : cases) {
        // The lambdas report failures without knowing their case, so the trace adds its name.
        SCOPED_TRACE(c.what);
        FakeSection section;
        section.values = c.stored;
        LoadOutcome outcome;
        c.check(Load(section, c.profile, &outcome));
        EXPECT_EQ(section.writes, c.writes);
        // The bitrate is the only value these loads write back, so the flag must be set exactly
        // when something was written.
        EXPECT_EQ(outcome.bitrateWrittenBack, !c.writes.empty());
    }
}

TEST(SettingsValuesTest, AValueOfAnotherTypeEndsTheLoadKeepingWhatWasRead) {
    FakeSection section;
    // Top and Tree hold valid values that must not arrive, since the load stops before it reaches
    // them.
    section.values = {{"CRC", "1"}, {"Bitrate", "192"}, {"Tree", "3"}, {"Top", "7"}};
    section.wrongType = "Stereo";  // read after Bitrate, before Tree and Top
    const SettingsValues before = DefaultValues(QuilletProfile(), kCentre);
    SettingsValues values = before;
    // Differs from both the default 0 and the stored 3, so the check below can tell an untouched
    // value from one that was reset or read.
    values.tree = 1;  // the state before the load
    const LoadOutcome outcome =
        LoadValues(section, Program::Quillet, before, 4, 0, values);
    // LoadValues catches the registry error and hands back its text; the caller gets no exception
    // and has to look at the outcome.
    EXPECT_EQ(outcome.error, "Invalid data type for 'Stereo'");
    // Read before the fault and kept: there is no rollback to the state before the load.
    EXPECT_TRUE(values.crc);
    EXPECT_EQ(values.bitrate, 192);
    EXPECT_EQ(values.tree, 1) << "values after the fault keep their state";
    EXPECT_EQ(values.position, kCentre);
}

TEST(SettingsValuesTest, SaveWritesEveryValueInItsOrder) {
    SettingsValues v = DefaultValues(QuilletProfile(), {12, 34});
    v.crc = true;
    v.vbr = 3;
    v.recent[1] = "C:\\out";
    v.other = "-q 2";
    // The last argument is the checked drive, written first as "Drive"; with nullopt the pair is
    // left out altogether.
    const auto quillet = SavedValues(v, Program::Quillet, 2);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Drive", "2"}, {"CRC", "1"}, {"Delete", "0"}, {"Copy", "0"}, {"Copyright", "0"}, {"Psycho", "0"},
        {"Block", "0"}, {"Quality", "0"}, {"Cutoff", "0"}, {"Close", "0"}, {"Shutdown", "0"}, {"Selector", "1"},
        {"Savelist", "0"}, {"Autostart", "0"}, {"Bitrate", "128"}, {"Stereo", "0"}, {"VBR", "3"}, {"Tree", "0"},
        {"Top", "34"}, {"Left", "12"}, {"Shell", "0"}, {"OffSpace", "0"}, {"OffOverwrite", "0"}, {"DeleteBad", "0"},
        {"Output", ""}, {"Recent0", ""}, {"Recent1", "C:\\out"}, {"Recent2", ""}, {"Recent3", ""}, {"Recent4", ""},
        {"InfoTag", "1"}, {"Other", "-q 2"}};
    // Comparing the whole list also shows what is absent: Verify, ReplayGain, SplitCue and
    // LamePath, still at their defaults, are not written. InfoTag is written even at its default.
    EXPECT_EQ(quillet, expected);

    // The same values saved for the other program: the VBR and Other set above are dropped, and
    // Private and Priority come in. Only the names are compared, because the values go through the
    // same fields.
    const auto fendrel = SavedValues(v, Program::Fendrel, std::nullopt);
    std::vector<std::string> names;
    for (const auto& pair : fendrel) names.push_back(pair.first);
    const std::vector<std::string> fendrelNames = {
        "CRC", "Delete", "Copy", "Copyright", "Private", "Close", "Shutdown", "Selector", "Savelist", "Autostart",
        "Bitrate", "Stereo", "Priority", "Tree", "Top", "Left", "Shell", "OffSpace", "OffOverwrite", "DeleteBad",
        "Output", "Recent0", "Recent1", "Recent2", "Recent3", "Recent4"};
    EXPECT_EQ(names, fendrelNames) << "no checked drive: Drive is not written";
}

TEST(SettingsValuesTest, CaptionsAndTheCentre) {
    EXPECT_EQ(BitrateCaption(128), "128kbps");
    EXPECT_EQ(VbrCaption(0), "Off");
    EXPECT_EQ(VbrCaption(-3), "Off");
    // Half of what the window leaves free: (1280 - 509) / 2 = 385 and (1024 - 400) / 2 = 312.
    EXPECT_EQ(CentredPosition(1280, 1024, 509, 400), (Position{385, 312}));
    // -109 / 2 is -54 in integer division; a right shift would usually round down to -55.
    EXPECT_EQ(CentredPosition(400, 300, 509, 400), (Position{-54, -50})) << "truncated toward zero";
}

TEST(SettingsValuesTest, MigrationTakesOldValuesWithItsOwnDefaults) {
    const std::map<std::string, std::string> old = {{"Bitrate", "192"}, {"OffOverWrite", "1"}, {"Tree", "0x3"}};
    const auto values = migration::MigratedValues([&](const std::string& name) -> std::optional<std::string> {
        // This lookup is exact in letter case, so the migration has to ask for the old spelling
        // "OffOverWrite"; it writes the value under "OffOverwrite".
        const auto found = old.find(name);
        if (found == old.end()) return std::nullopt;
        return found->second;
    });
    // The map is only for looking up by name. Count and order are checked on the list itself, as
    // the map would sort the names and merge duplicates.
    const std::map<std::string, std::string> written(values.begin(), values.end());
    EXPECT_EQ(values.size(), 28u);
    EXPECT_EQ(values.front().first, "Drive");
    EXPECT_EQ(values.back().first, "Recent4");
    EXPECT_EQ(written.at("Bitrate"), "192");
    // Numbers are parsed and written again in decimal, so "0x3" does not survive as text.
    EXPECT_EQ(written.at("Tree"), "3");
    EXPECT_EQ(written.at("Top"), "8");
    EXPECT_EQ(written.at("Left"), "8");
    // Differs from a first start, where Selector is saved as 1: a missing old value takes the
    // migration's default, not the one from DefaultValues.
    EXPECT_EQ(written.at("Selector"), "0");
    EXPECT_EQ(written.at("Priority"), "2");
    EXPECT_EQ(written.at("BladePath"), "BladeEnc.exe");
    EXPECT_EQ(written.at("OffOverwrite"), "1");
    EXPECT_EQ(written.at("Output"), "");
}

TEST(SettingsValuesTest, EachMp3IsCheckedByDefaultOnlyWithTheEncoderThatShipsBesideQuillet) {
    struct Case {
        const char* what;
        const ProgramProfile& profile;
        std::map<std::string, std::string> stored;
        bool checks;
        std::vector<std::string> saved;  // the "Verify" pairs a save of the loaded values writes ("" : none)
    } cases[] = {
        {"quillet, nothing saved: its own lame.exe", QuilletProfile(), {}, true, {}},
        {"quillet, the default path in other letters", QuilletProfile(), {{"LamePath", "LAME.EXE"}}, true, {}},
        {"quillet, another encoder", QuilletProfile(), {{"LamePath", "C:\\tools\\lame.exe"}}, false, {}},
        {"quillet, a saved 0 with its own lame.exe", QuilletProfile(), {{"Verify", "0"}}, false, {"0"}},
        {"quillet, a saved 1 with another encoder", QuilletProfile(),
         {{"Verify", "1"}, {"LamePath", "C:\\tools\\lame.exe"}}, true, {"1"}},
        {"fendrel keeps it off", FendrelProfile(), {}, false, {}},
        {"fendrel, a saved 1", FendrelProfile(), {{"Verify", "1"}}, true, {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSection section;
        section.values = c.stored;
        const SettingsValues v = Load(section, c.profile);
        // The check is on if the loaded value says so, or if nothing was chosen and quillet runs
        // its default encoder. A stored "Verify" counts as chosen even when it is 0, which is how
        // 0 can switch the check off beside lame.exe. The paths are compared without regard to
        // letter case.
        EXPECT_EQ(ChecksEachMp3(v.verify, v.verifyChosen, c.profile, v.encoderPath), c.checks);
        std::vector<std::string> saved;
        for (const auto& [name, text] : SavedValues(v, ProgramOf(c.profile), std::nullopt))
            if (name == "Verify") saved.push_back(text);
        EXPECT_EQ(saved, c.saved);
        // Saving and removing complement each other: "Verify" is either among the saved pairs or
        // among the removed names, never both. Were an old entry left behind, the next load would
        // take it for a choice.
        const std::vector<std::string> removed = RemovedValues(v, ProgramOf(c.profile));
        EXPECT_EQ(std::count(removed.begin(), removed.end(), "Verify"), c.saved.empty() ? 1 : 0)
            << "a value not chosen goes, so that the check follows the encoder";
    }
    // The box set to the default in force is a choice too: it stays whatever the encoder.
    EXPECT_FALSE(ChecksEachMp3(false, true, QuilletProfile(), "Lame.exe"));
    // A value that is on counts by itself, with no choice recorded and another encoder in use; the
    // choice mark matters only when the value is off.
    EXPECT_TRUE(ChecksEachMp3(true, false, QuilletProfile(), "C:\\tools\\lame.exe"));
}

}  // namespace
