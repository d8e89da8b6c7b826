// The settings store against the registry of the test prefix: a first start,
// a full save, the load's corrections and faults, the encoder choice, the
// shell verbs, restoring the defaults and the migration of the older
// front-end's settings.

#include <gtest/gtest.h>

#include <map>

#include "window/main_window.h"
#include "utils/seams.h"
#include "engine/run_control.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "settings/migration.h"
#include "settings/registry.h"
#include "settings/shell_verbs.h"
#include "tests/gui/intake_fixtures.h"
#include "tests/support/clean_registry.h"

using namespace intake_test;

namespace {

// Values go through the same string writer the program's section uses. A failed write makes
// ASSERT_TRUE leave this helper, not the calling test, so the test runs on with the failure
// recorded against the name. The map sorts by name, so the order written in a test's list has no
// effect.
void Store(const std::string& section, const std::map<std::string, std::string>& values) {
    for (const auto& [name, text] : values) ASSERT_TRUE(registry::WriteString(section, name, text)) << name;
}

// The marker keeps an absent value apart from a stored empty text: an unused recent folder reads
// back as "", a value that was not written as "<missing>".
std::string Stored(const std::string& section, const std::string& name) {
    return registry::ReadString(section, name).value_or("<missing>");
}

// Puts a number-typed value where the store expects text, which WriteString cannot do. The key
// path is therefore spelled out here and has to stay the same as the one the registry functions
// use; otherwise the load would not meet the value.
void StoreDword(const std::string& section, const std::string& name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("SOFTWARE\\Kelvarin\\" + section).c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size passed is the four bytes of a DWORD, and the name needs no section prefix because
    // the key is already open on the section.
    RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// Counts the values directly in the section, whatever their type. A section that cannot be opened
// gives 0, the same answer as an empty one, so a test that cares about the difference asks
// SectionExists instead.
DWORD ValueCount(const std::string& section) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ("SOFTWARE\\Kelvarin\\" + section).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return 0;
    DWORD count = 0;
    // The eighth argument is the one that receives the number of values; the neighbouring ones are
    // for subkeys and name lengths, so moving the pointer by one place would still compile and
    // count something else.
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return count;
}

// The expected top-left corner of a window centred on the primary screen, in whole pixels: a 400
// wide window on a 1920 wide screen gives (1920 - 400) / 2 = 760. It uses the window's own size,
// so it works for both profiles.
POINT ScreenCentreFor(const MainWindow& window) {
    return {(GetSystemMetrics(SM_CXSCREEN) - window.width()) / 2, (GetSystemMetrics(SM_CYSCREEN) - window.height()) / 2};
}

std::string ExecutablePath() {
    // The buffer is zeroed and one character longer than the size handed over, so the text ends in
    // a zero even if the path gets cut at MAX_PATH.
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// GoogleTest builds a new fixture for each test, so the message count starts again each time. The
// seams are global and some tests fill them with lambdas that hold references to their locals;
// TearDown resets them before the next test could call into variables that are gone.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { messages.install(); }
    void TearDown() override { ResetSystemSeams(); }
    MessageLog messages;
};

TEST_F(SettingsStoreTest, AFirstStartShowsTheDefaultsAndWritesNothing) {
    // Both front-ends run through the same checks. Their sections differ, so the second round also
    // begins without stored settings.
    for (const ProgramProfile* profile : {&FendrelProfile(), &QuilletProfile()}) {
        MainWindow window(*profile);
        window.FormCreate();
        // Asked after FormCreate on purpose: the load has run by then, so a section that appears
        // here would mean that loading alone writes defaults.
        EXPECT_FALSE(registry::SectionExists(profile->registrySection));
        EXPECT_EQ(window.Bitrate->caption(), "128kbps");
        EXPECT_EQ(window.StereoButton->caption(), "Stereo");
        EXPECT_EQ(window.TreeButton->caption(), "0");
        // The two profiles do not share every control. A control the profile lacks is a null
        // pointer, hence the guards from here to the version caption.
        if (window.Priority) { EXPECT_EQ(window.Priority->caption(), "Lower"); }
        if (window.VBR) { EXPECT_EQ(window.VBR->caption(), "Off"); }
        if (window.InfoTagItem) { EXPECT_TRUE(window.InfoTagItem->checked()); }
        if (window.BEVersion) { EXPECT_EQ(window.BEVersion->caption(), "") << "no BladeEnc.exe in the current folder"; }
        EXPECT_EQ(window.EncoderPath->text(), profile->encoderDefaultPath);
        EXPECT_TRUE(window.EstimateForBatch);
        EXPECT_EQ(window.Selector->caption(), "batch");
        EXPECT_FALSE(window.SaveListButton->down());
        const POINT centre = ScreenCentreFor(window);
        EXPECT_EQ(window.left(), centre.x);
        EXPECT_EQ(window.top(), centre.y);
        // The log is not cleared between the two rounds, so a message from either front-end fails
        // this check.
        EXPECT_EQ(messages.count, 0);
    }
}

// State is set straight on the window's fields and buttons, without the menus, so this test is
// about FormClose turning state into text. The values differ from the defaults where that matters;
// a save that skipped one would show up as a missing or wrong text.
TEST_F(SettingsStoreTest, ASaveWritesEveryValueAsText) {
    MainWindow window(QuilletProfile());
    window.FormCreate();
    std::vector<std::string> drives = {"c:\\", "d:\\", "e:\\"};
    window.BuildDrivesMenu(drives);
    // The chosen drive is an index into the menu built just before, so 1 means "d:\" here and "1"
    // is what gets stored, not the letter.
    window.ChosenDrive = 1;
    window.CRCBit->setDown(true);
    window.BlockBit->setDown(true);
    window.CloseProg->setDown(true);
    window.SaveListButton->setDown(true);
    window.DefaultBitrate = 256;
    // The stored number and the caption are one apart, because 0 stands for "Off": 5 is saved as
    // "5" and shown as "4" at the next start.
    window.DefaultVBR = 5;
    window.DefaultStereo = 2;
    window.DefaultTreeDepth = 3;
    // False is the "current" side of the selector and is stored as "0"; the default, true, shows
    // "batch".
    window.EstimateForBatch = false;
    window.OutputFolder->setText("D:\\mp3");
    // There are five fixed places. An empty one is saved as an empty text in its own place, so
    // "E:\old" stays number 2 and does not move up to 0.
    window.SetRecentFolders({"", "", "E:\\old", "", ""});
    window.DefaultInfoTag = false;
    window.OtherParam->setText("--nores");
    // Left comes before top in this call, so the save must give Left 40 and Top 30. The unequal
    // numbers reveal a swap of the two.
    window.setBounds(40, 30, window.width(), window.height());
    window.FormClose();

    // Flags are stored as "0" or "1" and numbers as decimal text. The list holds 32 names, and the
    // count below is compared with its size, so a setting added to the save on close also needs an
    // entry here.
    const std::map<std::string, std::string> expected = {
        {"Drive", "1"}, {"CRC", "1"}, {"Delete", "0"}, {"Copy", "0"}, {"Copyright", "0"}, {"Psycho", "0"},
        {"Block", "1"}, {"Quality", "0"}, {"Cutoff", "0"}, {"Close", "1"}, {"Shutdown", "0"}, {"Selector", "0"},
        {"Savelist", "1"}, {"Autostart", "0"}, {"Bitrate", "256"}, {"Stereo", "2"}, {"VBR", "5"}, {"Tree", "3"},
        {"Top", "30"}, {"Left", "40"}, {"Shell", "0"}, {"OffSpace", "0"}, {"OffOverwrite", "0"},
        {"DeleteBad", "0"}, {"Output", "D:\\mp3"}, {"Recent0", ""}, {"Recent1", ""}, {"Recent2", "E:\\old"},
        {"Recent3", ""}, {"Recent4", ""}, {"InfoTag", "0"}, {"Other", "--nores"}};
    for (const auto& [name, text] : expected) EXPECT_EQ(Stored("Quillet", name), text) << name;
    EXPECT_EQ(ValueCount("Quillet"), expected.size()) << "and nothing else: the encoder path is not saved";
    EXPECT_EQ(messages.count, 0);

    // The next start shows them again.
    MainWindow next(QuilletProfile());
    // The second window takes its state from the registry; nothing is handed over from the first,
    // which still exists but has already saved.
    next.FormCreate();
    // The load gives the stored index even though this window has built no drives menu yet.
    EXPECT_EQ(next.DriveIndex, 1);
    EXPECT_TRUE(next.CRCBit->down());
    EXPECT_TRUE(next.CloseProg->down());
    EXPECT_EQ(next.Bitrate->caption(), "256kbps");
    EXPECT_EQ(next.VBR->caption(), "4");
    EXPECT_EQ(next.StereoButton->caption(), "MS stereo");
    EXPECT_EQ(next.TreeButton->caption(), "3");
    EXPECT_EQ(next.Selector->caption(), "current");
    EXPECT_EQ(next.OutputFolder->text(), "D:\\mp3");
    // A place with a folder is shown in the menu and an empty one is hidden, though both items
    // exist and can be found by name.
    EXPECT_TRUE(next.RecentMenu->find("Recent2")->visible());
    EXPECT_FALSE(next.RecentMenu->find("Recent0")->visible());
    EXPECT_FALSE(next.InfoTagItem->checked());
    EXPECT_EQ(next.left(), 40);
    EXPECT_EQ(next.top(), 30);
}

// No drives menu is built here, so no drive is checked when the window closes. Saving some
// fallback index in that state would lose the user's choice; the stored "4" has to survive.
TEST_F(SettingsStoreTest, ASaveWithoutACheckedDriveKeepsTheStoredOne) {
    Store("Fendrel", {{"Drive", "4"}});
    MainWindow window(FendrelProfile());
    window.FormCreate();
    window.FormClose();
    EXPECT_EQ(Stored("Fendrel", "Drive"), "4");
}

TEST_F(SettingsStoreTest, TheRecentFoldersComeBackInTheirPlacesAtTheNextStart) {
    using Strings = std::vector<std::string>;
    // Each case is saved by one window, loaded by a second, and then one entry is chosen there. A
    // choice moves its folder to the front and pushes the places before it down by one.
    struct Case {
        const char* what;
        Strings folders;
        int chosen;           // the entry chosen after the next start
        Strings afterChoice;  // and the folders then
    };
    // In the second case entry 3 is chosen from "", D, "", F, "": F goes to place 0, the former
    // places 0 to 2 move to 1 to 3, and place 4 is untouched, giving F, "", D, "", "". Choosing an
    // empty entry, as in the third case, leaves the list as it was.
    const Case cases[] = {
        {"five folders", {"C:\\a\\", "D:\\b\\", "E:\\c\\", "F:\\d\\", "G:\\e\\"}, 4,
         {"G:\\e\\", "C:\\a\\", "D:\\b\\", "E:\\c\\", "F:\\d\\"}},
        {"empty places stay where they were", {"", "D:\\b\\", "", "F:\\d\\", ""}, 3,
         {"F:\\d\\", "", "D:\\b\\", "", ""}},
        {"no folder", {"", "", "", "", ""}, 0, {"", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The saving window lives in its own block, so it is destroyed before the loading one
            // is made. Each round's save overwrites the five places, which is why the cases need
            // no cleaning up between them.
            MainWindow window(QuilletProfile());
            window.FormCreate();
            window.SetRecentFolders(c.folders);
            window.FormClose();
        }
        for (size_t i = 0; i < c.folders.size(); ++i)
            EXPECT_EQ(Stored("Quillet", "Recent" + std::to_string(i)), c.folders[i]) << i;

        MainWindow next(QuilletProfile());
        next.FormCreate();
        EXPECT_EQ(next.RecentFolders, c.folders);
        // Items and folders correspond by position, hidden items included, so the index of a menu
        // item can be used directly in the folder list.
        for (int i = 0; i < next.RecentMenu->count(); ++i) {
            EXPECT_EQ(next.RecentMenu->item(i)->caption(), c.folders[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(next.RecentMenu->item(i)->visible(), !c.folders[static_cast<size_t>(i)].empty()) << i;
        }
        next.RecentMenu->item(c.chosen)->click();
        // Choosing an entry also puts its folder in the output field; for an empty entry the field
        // ends up empty.
        EXPECT_EQ(next.OutputFolder->text(), c.folders[static_cast<size_t>(c.chosen)]);
        EXPECT_EQ(next.RecentFolders, c.afterChoice);
    }
}

TEST_F(SettingsStoreTest, TheDriveChosenInTheMenuIsSavedAndCheckedAtTheNextStart) {
    struct Case {
        int chosen;
        const char* saved;
        const char* caption;
    };
    // Drive 0 comes last for a reason. By then the earlier rounds have left "1" in the registry,
    // so a save that took index 0 for "nothing chosen" would keep that "1" and fail.
    for (const Case& c : {Case{2, "2", "Req. and free on e:"}, Case{1, "1", "Req. and free on d:"},
                          Case{0, "0", "Req. and free on c:"}}) {
        SCOPED_TRACE(c.caption);
        {
            MainWindow window(FendrelProfile());
            window.FormCreate();
            std::vector<std::string> drives = {"c:\\", "d:\\", "e:\\"};
            window.BuildDrivesMenu(drives);
            // A click on the menu item, not a write to ChosenDrive, so the menu's own handler is
            // part of the path from choice to registry.
            window.DrivesMenu->item(c.chosen)->click();
            window.FormClose();
        }
        EXPECT_EQ(Stored("Fendrel", "Drive"), c.saved);

        MainWindow next(FendrelProfile());
        next.FormCreate();
        std::vector<std::string> drives = {"c:\\", "d:\\", "e:\\"};
        // The stored index is applied when the menu is built: the item gets its check mark and the
        // button's caption its drive letter at this point.
        next.BuildDrivesMenu(drives);
        EXPECT_EQ(next.ChosenDrive, c.chosen);
        // Comparing every item with the chosen index proves that one item is checked and that the
        // others are not.
        for (int i = 0; i < next.DrivesMenu->count(); ++i) EXPECT_EQ(next.DrivesMenu->item(i)->checked(), i == c.chosen) << i;
        EXPECT_EQ(next.DriveButton->caption(), c.caption);
    }
}

TEST_F(SettingsStoreTest, TheLoadCorrectsOddValuesAndFindsNamesInAnyCase) {
    // Registry value names ignore case, so "vbr", "TREE", "left" and "stereo" must be found as
    // well. "0x2" checks that hexadecimal text is read as a number, here 2.
    Store("Quillet", {{"Bitrate", "10"}, {"vbr", "11"}, {"TREE", "0x2"}, {"Close", "1"}, {"Shutdown", "1"},
                      {"Top", "77"}, {"left", "66"}, {"stereo", "9"}});
    MainWindow window(QuilletProfile());
    window.FormCreate();
    EXPECT_EQ(window.DefaultBitrate, 128);
    // Bitrate and VBR are corrected differently. The odd bitrate 10 becomes 128 in the window and
    // in the registry, while VBR 11 becomes 0 in the window and stays 11 in the registry.
    EXPECT_EQ(Stored("Quillet", "Bitrate"), "128") << "written back at once";
    EXPECT_EQ(window.DefaultVBR, 0);
    EXPECT_EQ(window.VBR->caption(), "Off");
    EXPECT_EQ(Stored("Quillet", "VBR"), "11") << "kept until the next save";
    EXPECT_EQ(window.DefaultTreeDepth, 2);
    // Close and Shutdown were both stored as "1", but the two buttons are not left down together:
    // shutting down wins and closing is released.
    EXPECT_TRUE(window.ShutDown->down());
    EXPECT_FALSE(window.CloseProg->down());
    EXPECT_EQ(window.left(), 66);
    EXPECT_EQ(window.top(), 77);
    EXPECT_EQ(window.DefaultStereo, 0) << "outside the channel modes: Stereo";
    EXPECT_EQ(window.StereoButton->caption(), "Stereo");

    // Text that is no number takes the default without being written back, unlike the numeric but
    // odd bitrate above. Priority 17 is corrected to 2, which the button shows as "Lower".
    Store("Fendrel", {{"Bitrate", "fast"}, {"Priority", "17"}});
    MainWindow fendrel(FendrelProfile());
    fendrel.FormCreate();
    EXPECT_EQ(fendrel.DefaultBitrate, 128);
    EXPECT_EQ(Stored("Fendrel", "Bitrate"), "fast");
    EXPECT_EQ(fendrel.DefaultPriority, 2);
    EXPECT_EQ(fendrel.Priority->caption(), "Lower");
    EXPECT_EQ(messages.count, 0);
}

TEST_F(SettingsStoreTest, AValueOfAnotherTypeEndsTheLoadWithAMessage) {
    // The three text values surround the faulty one in the order of reading, which is fixed by the
    // load and not by this list: CRC and Bitrate come before Stereo, Tree after it.
    Store("Quillet", {{"CRC", "1"}, {"Bitrate", "192"}, {"Tree", "3"}});
    StoreDword("Quillet", "Stereo", 1);  // read after Bitrate, before Tree
    MainWindow window(QuilletProfile());
    window.FormCreate();
    // One message, not one per remaining value: the load stops at the first fault and the window
    // stays usable with what it has read so far.
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(messages.title, "Error");
    EXPECT_EQ(messages.text, "Invalid data type for 'Stereo'.");
    EXPECT_TRUE(window.CRCBit->down());
    EXPECT_EQ(window.Bitrate->caption(), "192kbps");
    // The stored "3" is not reached, so the depth still shows its default 0.
    EXPECT_EQ(window.TreeButton->caption(), "0") << "values after the fault keep their state";
}

TEST_F(SettingsStoreTest, ChoosingAnEncoderStoresItAtOnceAndReadsItsVersion) {
    TempTree tree;
    // A stand-alone block of filler is enough as an encoder, since the version is read from the
    // file's bytes. The text sits 69 bytes after the start of the row of equals signs: 1000 + 69 =
    // 1069.
    std::string banner(3000, 'x');
    banner.replace(1000, 7, "=======");
    banner.replace(1069, 4, "0.76");
    WriteBytes(tree.path("BladeEnc.exe"), std::vector<uint8_t>(banner.begin(), banner.end()));

    // Neither the file nor its folder "gone" exists. That gives an empty version caption now, and
    // makes the dialog look for another folder to open in later.
    Store("Fendrel", {{"BladePath", tree.path("gone\\BladeEnc.exe")}});
    MainWindow window(FendrelProfile());
    window.FormCreate();
    EXPECT_EQ(window.BEVersion->caption(), "");

    OpenDialogRequest asked;
    // The seam answers in place of the real dialog and keeps the request for the checks below.
    // Returning true means a file was chosen. Two files are returned to show that the one in
    // fileName, the first, becomes the encoder.
    SystemSeams().openDialog = [&](HWND, const OpenDialogRequest& request, OpenDialogResult& result) {
        asked = request;
        result.files = {tree.path("BladeEnc.exe"), tree.path("other.exe")};
        result.fileName = result.files.front();
        return true;
    };
    window.PathButton->click();
    EXPECT_EQ(asked.title, "Open");
    EXPECT_EQ(asked.filter, "BladeEnc executable|bladeenc*.exe");
    EXPECT_EQ(asked.initialFolder, tree.root() + "\\") << "the missing folder's parent";
    // No FormClose has run yet, so the click itself has stored the path. The save on close leaves
    // the encoder path out, which makes this the moment it has to be written.
    EXPECT_EQ(Stored("Fendrel", "BladePath"), tree.path("BladeEnc.exe")) << "before any close";
    EXPECT_EQ(window.EncoderPath->text(), tree.path("BladeEnc.exe"));
    EXPECT_EQ(window.BEVersion->caption(), "v 0.76");

    // A cancelled dialog changes nothing but reads the version again.
    banner.replace(1069, 4, "0.80");
    // The new version has the same length as the old one, so the rest of the file keeps its
    // positions. The path does not change, and a changed caption can come from nothing but a new
    // reading of the file.
    WriteBytes(tree.path("BladeEnc.exe"), std::vector<uint8_t>(banner.begin(), banner.end()));
    // Returning false is a cancelled dialog, whose result is left untouched.
    SystemSeams().openDialog = [&](HWND, const OpenDialogRequest& request, OpenDialogResult&) {
        asked = request;
        return false;
    };
    window.PathButton->click();
    // Now the stored path's folder exists and is handed over without a closing backslash, whereas
    // the parent found for a missing folder came with one.
    EXPECT_EQ(asked.initialFolder, tree.root());
    EXPECT_EQ(window.EncoderPath->text(), tree.path("BladeEnc.exe"));
    EXPECT_EQ(window.BEVersion->caption(), "v 0.80");

    MainWindow quillet(QuilletProfile());
    quillet.FormCreate();
    SystemSeams().openDialog = [&](HWND, const OpenDialogRequest& request, OpenDialogResult& result) {
        asked = request;
        result.fileName = tree.path("lame.exe");
        result.files = {result.fileName};
        return true;
    };
    quillet.PathButton->click();
    EXPECT_EQ(asked.filter, "Lame executable|lame*.exe");
    // A bare file name has no folder part to start from, so the dialog opens in the current
    // folder.
    EXPECT_EQ(asked.initialFolder, CurrentFolder()) << "the default path has no folder";
    EXPECT_EQ(Stored("Quillet", "LamePath"), tree.path("lame.exe"));
}

// The verb keys under one root as the shell sees them.
std::map<std::string, std::string> VerbKeys(const std::string& rootKey, const std::string& verb) {
    std::map<std::string, std::string> keys;
    const std::string base = rootKey + "\\shell\\" + verb;
    for (const char* sub : {"", "\\command", "\\ddeexec", "\\ddeexec\\application", "\\ddeexec\\topic"})
        if (registry::classes::KeyExists(base + sub))
            keys[sub] = registry::classes::ReadDefault(base + sub).value_or("<none>");
    return keys;
}

TEST_F(SettingsStoreTest, EachMp3IsCheckedWithTheShippedLameUnlessAnotherEncoderOrASavedValueSaysOtherwise) {
    // The macro is joined to the text beside it by the compiler, so it has to be defined as a
    // string literal.
    const std::string testEncoder = TEST_BIN_DIR "\\test_encoder.exe";
    {
        // Nothing saved, the default path: the lame.exe beside quillet.
        MainWindow window(QuilletProfile());
        window.FormCreate();
        EXPECT_TRUE(window.GatherRunSettings().run.checksMp3);
        // Setting the field is enough: the encoder is compared with the profile's default when the
        // run settings are gathered, not once at the start.
        window.EncoderPath->setText(testEncoder);
        EXPECT_FALSE(window.GatherRunSettings().run.checksMp3) << "another encoder keeps the check off";
        // The default path is put back before the close, so what follows shows the save with a
        // default state and not with a changed encoder.
        window.EncoderPath->setText(QuilletProfile().encoderDefaultPath);
        window.FormClose();
        EXPECT_EQ(Stored("Quillet", "Verify"), "<missing>") << "a default is no choice: nothing is saved";
    }
    {
        // A saved "0" stands with the shipped encoder, and the save keeps it.
        Store("Quillet", {{"Verify", "0"}});
        MainWindow window(QuilletProfile());
        window.FormCreate();
        EXPECT_FALSE(window.GatherRunSettings().run.checksMp3);
        window.FormClose();
        EXPECT_EQ(Stored("Quillet", "Verify"), "0");

        // Restore defaults forgets the saved value and the chosen encoder: the check is on again.
        Store("Quillet", {{"LamePath", testEncoder}});
        MainWindow restored(QuilletProfile());
        restored.FormCreate();
        EXPECT_FALSE(restored.GatherRunSettings().run.checksMp3);
        restored.ResetButtonClick();
        EXPECT_EQ(restored.EncoderPath->text(), QuilletProfile().encoderDefaultPath);
        EXPECT_TRUE(restored.GatherRunSettings().run.checksMp3);
        registry::DeleteSection("Quillet");
    }
    {
        // Fendrel uses its default encoder here and has nothing saved, so the check being off
        // comes from the profile.
        MainWindow window(FendrelProfile());
        window.FormCreate();
        EXPECT_FALSE(window.GatherRunSettings().run.checksMp3) << "fendrel keeps the check off";
    }
    EXPECT_EQ(messages.count, 0);
}

TEST_F(SettingsStoreTest, TheShellSettingWritesAndRemovesTheVerbUnderEveryRoot) {
    MainWindow window(QuilletProfile());
    window.FormCreate();
    window.RegistryButton->click();
    ASSERT_TRUE(window.RegistryButton->down());
    std::string exe = ExecutablePath();
    // The command is registered with the path in lower case, so the expected text is lowered the
    // same way, in place and over its exact length.
    CharLowerBuffA(exe.data(), static_cast<DWORD>(exe.size()));
    // The command holds just the quoted program. The file name travels in the DDE message, where
    // the shell puts it in place of %1, and the application and topic name the program that is to
    // receive it. The verb key itself has no default value.
    const std::map<std::string, std::string> expected = {{"", "<none>"},
                                                         {"\\command", "\"" + exe + "\""},
                                                         {"\\ddeexec", "[\"%1\"]"},
                                                         {"\\ddeexec\\application", "quillet"},
                                                         {"\\ddeexec\\topic", "lamefiles"}};
    std::vector<std::string> rootKeys;
    for (const shell_verbs::Root& root : shell_verbs::Roots()) {
        // Looked up after the click, because an extension may have had no class before; switching
        // the setting on provides one.
        const std::optional<std::string> key = shell_verbs::RootKey(root);
        ASSERT_TRUE(key.has_value()) << root.name << ": every extension has a class now";
        // An empty root key would put the verb under "\shell" of the classes' root itself, where
        // it would belong to no file type.
        EXPECT_FALSE(key->empty());
        EXPECT_EQ(VerbKeys(*key, "Lame it"), expected) << root.name;
        // The keys are remembered so that the removal is checked in the same places, without
        // looking them up again.
        rootKeys.push_back(*key);
    }
    EXPECT_FALSE(registry::classes::KeyExists("shell\\Lame it")) << "nothing on the classes' own root";

    window.RegistryButton->click();
    ASSERT_FALSE(window.RegistryButton->down());
    // Removal takes the verb with its subkeys and stops there. The "shell" key above it may hold
    // the verbs of other programs.
    for (const std::string& key : rootKeys) {
        EXPECT_TRUE(VerbKeys(key, "Lame it").empty()) << key;
        EXPECT_TRUE(registry::classes::KeyExists(key + "\\shell")) << key << ": the shell key stays";
    }
    EXPECT_EQ(messages.count, 0);
}

// The setting has two sides: the toggle, which a load restores, and the shell's keys, which a
// click writes. Loading a stored "1" must not act like a click.
TEST_F(SettingsStoreTest, AStoredShellSettingOnlySetsTheToggle) {
    Store("Quillet", {{"Shell", "1"}});
    MainWindow window(QuilletProfile());
    window.FormCreate();
    EXPECT_TRUE(window.RegistryButton->down());
    EXPECT_FALSE(registry::classes::KeyExists("Directory\\shell\\Lame it")) << "no keys written by a load";
}

TEST_F(SettingsStoreTest, HoldingRestoreDefaultsCountsOnTheTickClockAndResetsOnRelease) {
    uint32_t now = 5000;
    // Time stands still unless the test moves `now`, which the lambda reads by reference. No
    // waiting is involved, and the captions can be compared exactly.
    SystemSeams().tickCount = [&] { return now; };
    // These values differ from the defaults so that the final reset has something to undo: the
    // position, the list and bitrate settings, a recent folder and the output folder.
    Store("Fendrel", {{"Output", "D:\\mp3"}, {"Top", "3"}, {"Left", "4"}, {"Savelist", "1"}, {"Bitrate", "320"},
                      {"Priority", "5"}, {"Recent0", "C:\\r"}, {"Path", "C:\\music"}, {"Selector", "0"}});
    TempTree tree;
    WriteWav(tree.path("song.wav"));
    MainWindow window(FendrelProfile());
    window.FormCreate();
    // The file is queued while the bitrate is still 320, which matters at the end, where the job
    // and the window's default must part.
    window.DropFiles({tree.path("song.wav")});
    ASSERT_EQ(window.Queue->count(), 1);
    window.RegistryButton->click();
    ASSERT_TRUE(registry::classes::KeyExists("Directory\\shell\\Blade it"));
    ui::Button& reset = *window.ResetButton;

    // Moves the clock in steps of 100 ms and fires the timer by hand after each. The time is
    // rounded up to whole steps, so hold(150) would advance by 200.
    auto hold = [&](uint32_t ms) {
        for (uint32_t step = 0; step < ms; step += 100) {
            now += 100;
            window.SettingsTimer->fire();
        }
    };
    // Released early: only the caption comes back.
    reset.mouseDown(ui::MouseButton::Left, MK_LBUTTON);
    EXPECT_TRUE(window.SettingsTimer->enabled());
    // The countdown runs over 3000 ms: after 100 ms, 2900 remain and show as 2.9. The next call
    // brings the time held to 2000, which leaves 1.0.
    hold(100);
    EXPECT_EQ(reset.caption(), "Wait 2.9 seconds");
    hold(1900);
    EXPECT_EQ(reset.caption(), "Wait 1.0 seconds");
    reset.mouseUp(ui::MouseButton::Left, 0);
    EXPECT_FALSE(window.SettingsTimer->enabled());
    EXPECT_EQ(reset.caption(), "Restore defaults");
    EXPECT_EQ(window.OutputFolder->text(), "D:\\mp3");

    // Late timer ticks: the caption follows the time held, not the number of ticks.
    reset.mouseDown(ui::MouseButton::Left, MK_LBUTTON);
    now += 2500;
    // One tick after 2500 ms must show 3.0 - 2.5 = 0.5. A countdown by ticks would show 2.9 here.
    window.SettingsTimer->fire();
    EXPECT_EQ(reset.caption(), "Wait 0.5 seconds");
    reset.mouseUp(ui::MouseButton::Left, 0);

    // Held to the end with Ctrl at the release: the hidden switch flips, nothing else.
    const bool console = EncoderConsole;
    // The switch is global and outlives the window. Flipping it twice tests both directions and
    // leaves it as it was for the tests that follow.
    for (int round = 0; round < 2; ++round) {
        reset.mouseDown(ui::MouseButton::Left, MK_LBUTTON);
        // At exactly 3000 ms the caption still counts, at 0.0; "Release" appears with the next
        // step, at 3100.
        hold(3000);
        EXPECT_EQ(reset.caption(), "Wait 0.0 seconds");
        hold(100);
        EXPECT_EQ(reset.caption(), "Release");
        // The key state given with the release decides between the two actions; the press was made
        // without Ctrl.
        reset.mouseUp(ui::MouseButton::Left, MK_CONTROL);
        EXPECT_EQ(EncoderConsole, round == 0 ? !console : console);
        EXPECT_EQ(reset.caption(), "Restore defaults");
        EXPECT_EQ(window.OutputFolder->text(), "D:\\mp3");
    }

    // Held with the right button and released: everything back to its default.
    reset.mouseDown(ui::MouseButton::Right, MK_RBUTTON);
    // The same waiting time applies to the right button. With no Ctrl at the release the settings
    // are restored.
    hold(3100);
    reset.mouseUp(ui::MouseButton::Right, 0);
    EXPECT_EQ(reset.caption(), "Restore defaults");
    // The window is still open and its controls have just been changed, so this also shows that
    // resetting them does not store them again.
    EXPECT_FALSE(registry::SectionExists("Fendrel")) << "nothing written back";
    EXPECT_FALSE(registry::classes::KeyExists("Directory\\shell\\Blade it"));
    EXPECT_FALSE(window.RegistryButton->down());
    EXPECT_FALSE(window.SaveListButton->down());
    EXPECT_EQ(window.OutputFolder->text(), "");
    EXPECT_EQ(window.RecentMenu->find("Recent0")->caption(), "");
    EXPECT_EQ(window.Bitrate->caption(), "128kbps");
    EXPECT_EQ(window.Priority->caption(), "Lower");
    EXPECT_EQ(window.Selector->caption(), "batch");
    EXPECT_EQ(window.EncoderPath->text(), "BladeEnc.exe");
    const POINT centre = ScreenCentreFor(window);
    EXPECT_EQ(window.left(), centre.x);
    EXPECT_EQ(window.top(), centre.y);
    ASSERT_EQ(window.Queue->count(), 1) << "the queue is untouched";
    // A job keeps the settings it was queued with. Restoring the defaults changes what new jobs
    // get, so this one stays at 320 while the button shows 128.
    EXPECT_EQ(window.Batch.job(0).Mp3.Bitrate, 320);
    EXPECT_EQ(messages.count, 0);
}

TEST_F(SettingsStoreTest, TheRestoreButtonsWindowPassesEveryMouseButtonOn) {
    uint32_t now = 1000;
    // The same stopped clock as in the test above, here combined with real window messages in
    // place of direct calls to the button.
    SystemSeams().tickCount = [&] { return now; };
    MainWindow window(QuilletProfile());
    window.FormCreate();
    // The messages need a real window, so the form is shown before the button's handle is taken.
    window.show();
    HWND button = window.ResetButton->handle();
    ASSERT_NE(button, nullptr);
    const bool console = EncoderConsole;
    struct Case {
        UINT down, up;
        WPARAM upKeys;
        bool flips;
    };
    // The release arrives at the button's window wherever the pointer is (outside it here).
    const LPARAM outside = MAKELPARAM(static_cast<WORD>(-40), static_cast<WORD>(-40));
    // The last case adds Shift to Ctrl: the check is for Ctrl being among the keys held, not for
    // it being the only one.
    for (const Case& c : {Case{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_CONTROL, true},
                          Case{WM_RBUTTONDOWN, WM_RBUTTONUP, MK_CONTROL, true},
                          Case{WM_MBUTTONDOWN, WM_MBUTTONUP, MK_CONTROL, true},
                          Case{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_CONTROL | MK_SHIFT, true}}) {
        // Read anew in each round, since the round before has flipped the switch.
        const bool before = EncoderConsole;
        SendMessageA(button, c.down, 0, MAKELPARAM(5, 5));
        EXPECT_TRUE(window.SettingsTimer->enabled());
        // Exactly 3000 ms is long enough for the release to count as held to the end.
        now += 3000;
        window.SettingsTimer->fire();
        // SendMessage returns after the message has been handled, so the state can be checked at
        // once. The coordinates are negative 16-bit numbers, above and to the left of the button.
        SendMessageA(button, c.up, c.upKeys, outside);
        EXPECT_FALSE(window.SettingsTimer->enabled());
        EXPECT_EQ(EncoderConsole, c.flips ? !before : before);
    }
    // Four flips end where they began, but a failed round would not; setting the value back keeps
    // such a failure from reaching other tests.
    EncoderConsole = console;
    EXPECT_EQ(window.ResetButton->caption(), "Restore defaults");
    // If the button kept the mouse capture after the release, later mouse input would still go to
    // it.
    EXPECT_NE(GetCapture(), button);
}

TEST_F(SettingsStoreTest, TheOlderFrontEndsSettingsAndVerbMoveOnceWithAMessage) {
    // The older verb sits under the class that .wav points to, and that class depends on the
    // machine. An extension without a class, or with an empty one, gets a made-up class so that
    // the test has a place for the verb.
    std::optional<std::string> wavClass = registry::classes::ReadDefault(".wav");
    if (!wavClass || wavClass->empty()) {
        registry::classes::WriteDefault(".wav", "wavfile");
        wavClass = "wavfile";
    }
    const std::string old = *wavClass + "\\shell\\Make mp3";
    registry::classes::WriteDefault(old + "\\command", "\"c:\\old\\orvish.exe\"");
    registry::classes::WriteDefault(old + "\\ddeexec", "[\"%1\"]");
    registry::classes::WriteDefault(old + "\\ddeexec\\application", "orvish");
    registry::classes::WriteDefault(old + "\\ddeexec\\topic", "orvishfiles");
    // One value the program knows and one it does not, to tell carrying over from plain copying.
    Store("Orvish", {{"Bitrate", "192"}, {"Unknown", "x"}});

    migration::MigrateOldSettings();
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(messages.text, "System registry updated succesfully.");
    EXPECT_EQ(messages.title, "Fendrel 2.99");
    // The lowest four bits of the flags hold the kind of buttons; the mask leaves out the icon and
    // other bits.
    EXPECT_EQ(messages.flags & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_FALSE(registry::SectionExists("Orvish"));
    EXPECT_EQ(Stored("Fendrel", "Bitrate"), "192");
    // The old section had no position, so the migration fills in 8 and 8, where a first start
    // would centre the window. The values below are filled in the same way.
    EXPECT_EQ(Stored("Fendrel", "Top"), "8");
    EXPECT_EQ(Stored("Fendrel", "Left"), "8");
    EXPECT_EQ(Stored("Fendrel", "Selector"), "0");
    EXPECT_EQ(Stored("Fendrel", "BladePath"), "BladeEnc.exe");
    EXPECT_EQ(Stored("Fendrel", "Unknown"), "<missing>");
    // The old section held two values and the new one holds 28, so the migration writes a full
    // set: the known old values and defaults for the rest.
    EXPECT_EQ(ValueCount("Fendrel"), 28u);
    // The verb moves under its new name with its content unchanged, so the command, application
    // and topic still carry the older names.
    const std::map<std::string, std::string> moved = {{"", "<none>"},
                                                      {"\\command", "\"c:\\old\\orvish.exe\""},
                                                      {"\\ddeexec", "[\"%1\"]"},
                                                      {"\\ddeexec\\application", "orvish"},
                                                      {"\\ddeexec\\topic", "orvishfiles"}};
    EXPECT_EQ(VerbKeys(*wavClass, "Blade it"), moved);
    EXPECT_FALSE(registry::classes::KeyExists(old));

    // The first run removed the old section, and its absence is what makes a second run do
    // nothing.
    migration::MigrateOldSettings();
    EXPECT_EQ(messages.count, 1) << "once only";
}

TEST_F(SettingsStoreTest, WithoutTheOldSectionTheMigrationChangesNothing) {
    // No old section exists, so there is neither a message nor a new section filled with defaults,
    // which would make a first start look like a later one.
    migration::MigrateOldSettings();
    EXPECT_EQ(messages.count, 0);
    EXPECT_FALSE(registry::SectionExists("Fendrel"));
}

}  // namespace
