// "Parallel jobs" on the Settings page: chosen from its menu, kept in the
// registry as the string value "Parallel" ("0" for "Auto"), read back with
// anything unknown as "1", and reset by "Restore defaults".
#include <gtest/gtest.h>

#include "window/main_window.h"
#include "utils/seams.h"
#include "engine/run_control.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "settings/registry.h"
#include "tests/gui/intake_fixtures.h"
#include "tests/support/clean_registry.h"

using namespace intake_test;

namespace {

// Only the message log is shared. Each test builds its window itself, since the registry value has
// to be written before FormCreate for the window to load it.
class ParallelSettingTest : public ::testing::Test {
protected:
    void SetUp() override { messages.install(); }
    void TearDown() override { ResetSystemSeams(); }
    MessageLog messages;
};

// Finds a menu entry by its exact caption. The menu keeps ownership, and the result is null when
// nothing matches, so callers that dereference it must name an existing entry.
ui::MenuItem* Entry(MainWindow& window, const std::string& caption) {
    for (const auto& entry : window.ParallelMenu->items())
        if (entry->caption() == caption) return entry.get();
    return nullptr;
}

TEST_F(ParallelSettingTest, TheChoiceIsStoredAsTextAndComesBackInBothPrograms) {
    for (const ProgramProfile* profile : {&QuilletProfile(), &FendrelProfile()}) {
        SCOPED_TRACE(profile->registrySection);
        {
            MainWindow window(*profile);
            window.FormCreate();
            EXPECT_EQ(window.ParallelButton->caption(), "1") << "the default";
            EXPECT_LE(window.ParallelButton->top() + window.ParallelButton->height(), window.PathButton->top())
                << "above the encoder row";
            window.Mp3MenuClick(*Entry(window, "Auto"));
            EXPECT_EQ(window.ParallelButton->caption(), "Auto");
            EXPECT_EQ(window.GatherRunSettings().run.slots, SlotsFor(0));
            window.FormClose();
        }
        EXPECT_EQ(registry::ReadString(profile->registrySection, "Parallel").value_or("<missing>"), "0");
        {
            MainWindow window(*profile);
            window.FormCreate();
            EXPECT_EQ(window.ParallelButton->caption(), "Auto");
            window.Mp3MenuClick(*Entry(window, "1"));
            window.FormClose();
        }
        EXPECT_FALSE(registry::ReadString(profile->registrySection, "Parallel")) << "1 is the missing value";
        registry::DeleteSection(profile->registrySection);
    }
}

TEST_F(ParallelSettingTest, StoredTextsLoadAsTheirNumberAndAnythingElseAsOne) {
    struct Case {
        const char* stored;
        const char* caption;
        int slots;  // 0: one per logical processor
    };
    const Case cases[] = {{"0", "Auto", 0}, {"2", "2", 2},  {"16", "16", 16}, {"5", "5", 5}, {"17", "1", 1},
                          {"-1", "1", 1},   {" 4", "1", 1}, {"04", "1", 1},   {"", "1", 1},  {"Auto", "1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.stored + "\"");
        registry::WriteString(QuilletProfile().registrySection, "Parallel", c.stored);
        MainWindow window(QuilletProfile());
        window.FormCreate();
        EXPECT_EQ(window.ParallelButton->caption(), c.caption);
        EXPECT_EQ(window.GatherRunSettings().run.slots, SlotsFor(c.slots));
    }
    EXPECT_EQ(messages.count, 0);
    registry::DeleteSection(QuilletProfile().registrySection);
}

TEST_F(ParallelSettingTest, RestoreDefaultsSetsOneAgain) {
    registry::WriteString(FendrelProfile().registrySection, "Parallel", "8");
    MainWindow window(FendrelProfile());
    window.FormCreate();
    EXPECT_EQ(window.ParallelButton->caption(), "8");
    window.ResetButtonClick();
    EXPECT_EQ(window.ParallelButton->caption(), "1");
    EXPECT_EQ(window.GatherRunSettings().run.slots, 1);
}

}  // namespace
