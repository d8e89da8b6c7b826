// Values that captions and menu marks show are kept in the window's fields
// (or in the job records) and drawn from there: each reaches its users from
// the field, and a caption changed behind the window's back changes nothing.

#include <gtest/gtest.h>

#include "window/main_window.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "tests/support/jobs.h"

namespace {

using Strings = std::vector<std::string>;

// The menu keeps ownership; the caller gets a bare pointer to the first entry with exactly this
// caption. A missing caption records a failure without ending the test and gives null, so callers
// must check the result before using it.
ui::MenuItem* EntryNamed(const ui::PopupMenu* menu, const std::string& caption) {
    for (const auto& entry : menu->items())
        if (entry->caption() == caption) return entry.get();
    ADD_FAILURE() << "no entry " << caption << " in " << menu->name();
    return nullptr;
}

// Captions come in the menu's order, so a comparison with {"4", "Info Tag"} also checks that the
// number stands above Info Tag and that nothing else is marked.
Strings CheckedCaptions(const ui::PopupMenu* menu) {
    Strings captions;
    for (const auto& entry : menu->items())
        if (entry->checked()) captions.push_back(entry->caption());
    return captions;
}

}  // namespace

TEST(ShownValues, TheTreeDepthChosenInItsMenuReachesTheRunAndItsButton) {
    struct Case {
        const char* what;
        int depth;
        const char* target;
        int runDepth;
    };
    const Case cases[] = {
        {"two levels into a target folder", 2, "C:\\out\\", 2},
        {"three levels into a target folder", 3, "C:\\out\\", 3},
        {"no level into a target folder", 0, "C:\\out\\", 0},
        {"without a target folder no level is copied", 3, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow w(QuilletProfile());
        // With the Defaults page in front, the click below sets DefaultTreeDepth. The run takes
        // that depth when OutputFolder has text: 3 stays 3 with a folder and becomes 0 without
        // one.
        w.Main->setActivePage(w.Defaults);
        w.OutputFolder->setText(c.target);
        ui::MenuItem* entry = EntryNamed(w.TreeMenu, std::to_string(c.depth));
        ASSERT_NE(entry, nullptr);
        entry->click();
        EXPECT_EQ(w.DefaultTreeDepth, c.depth);
        EXPECT_EQ(w.TreeButton->caption(), std::to_string(c.depth));
        w.TreeButton->setCaption("1");  // not a depth of any case: the run must not read it
        EXPECT_EQ(w.GatherRunSettings().run.treeDepth, c.runDepth);
        // The button still reads "1" here, so the mark on the chosen depth cannot have come from
        // its caption.
        w.Mp3MenuPopup(*w.TreeMenu);
        EXPECT_EQ(CheckedCaptions(w.TreeMenu), Strings{std::to_string(c.depth)});
    }
}

TEST(ShownValues, TheEncoderVersionReachesTheRunFromItsField) {
    MainWindow fendrel(FendrelProfile());
    fendrel.EncoderVersion = "v 0.75";
    fendrel.BEVersion->setCaption("v 0.80");
    EXPECT_EQ(fendrel.GatherRunSettings().run.encoderVersion, "v 0.75");

    MainWindow quillet(QuilletProfile());
    // Quillet's window has no such label and leaves the pointer null, so window code used by both
    // programs must test it before use.
    EXPECT_EQ(quillet.BEVersion, nullptr);
    EXPECT_EQ(quillet.GatherRunSettings().run.encoderVersion, "");
}

TEST(ShownValues, TheSettingsPagesButtonsAreDrawnFromTheDefaults) {
    MainWindow q(QuilletProfile());
    q.DefaultBitrate = 224;
    // VBR is stored one above the number shown: 10 reads "9" here, and in the job cases below 5
    // marks "4", while -1 marks Off.
    q.DefaultVBR = 10;
    q.DefaultStereo = 2;
    q.DefaultTreeDepth = 3;
    q.ParallelJobs = 0;
    q.ShowDefaultOptions();
    EXPECT_EQ(q.Bitrate->caption(), "224kbps");
    EXPECT_EQ(q.VBR->caption(), "9");
    EXPECT_EQ(q.StereoButton->caption(), "MS stereo");
    EXPECT_EQ(q.TreeButton->caption(), "3");
    EXPECT_EQ(q.ParallelButton->caption(), "Auto");

    // A stored value outside the names shows the default name, as after a load.
    MainWindow f(FendrelProfile());
    f.DefaultPriority = 9;
    f.DefaultStereo = -1;
    f.ShowDefaultOptions();
    EXPECT_EQ(f.Priority->caption(), "Lower");
    EXPECT_EQ(f.StereoButton->caption(), "Stereo");
    // The popup has to fall back to the same names as the buttons, or a menu would open with a
    // mark that contradicts its caption. The Defaults page is active so that the marks come from
    // the defaults and not from a job.
    f.Main->setActivePage(f.Defaults);
    f.Mp3MenuPopup(*f.PrioMenu);
    f.Mp3MenuPopup(*f.StereoMenu);
    EXPECT_EQ(CheckedCaptions(f.PrioMenu), Strings{"Lower"});
    EXPECT_EQ(CheckedCaptions(f.StereoMenu), Strings{"Stereo"});
}

// One selected job: its menus open marked with its record's values, whatever
// its buttons happen to read.
TEST(ShownValues, OneSelectedJobsMenusAreMarkedFromItsRecord) {
    struct Case {
        const char* what;
        // Program, menu and button are given as a function and member pointers, so that one loop
        // can build a fresh window of either program and pick the controls from it.
        const ProgramProfile& (*profile)();
        ui::PopupMenu* MainWindow::*menu;
        ui::DropDownButton* MainWindow::*button;
        void (*set)(Mp3Group&);
        const char* decoy;  // a caption of another entry, put on the button
        Strings marked;
    };
    const Case cases[] = {
        {"quillet bitrate", QuilletProfile, &MainWindow::BitrateMenu, &MainWindow::Mp3BitrateButton,
         [](Mp3Group& m) { m.Bitrate = 256; }, "64kbps", {"256kbps"}},
        {"quillet VBR quality 4", QuilletProfile, &MainWindow::VBRMenu, &MainWindow::Mp3VBRButton,
         [](Mp3Group& m) { m.VBR = 5; }, "Off", {"4", "Info Tag"}},
        {"quillet VBR below 1 is off", QuilletProfile, &MainWindow::VBRMenu, &MainWindow::Mp3VBRButton,
         [](Mp3Group& m) { m.VBR = -1; }, "9", {"Off", "Info Tag"}},
        {"quillet stereo", QuilletProfile, &MainWindow::StereoMenu, &MainWindow::Mp3StereoButton,
         [](Mp3Group& m) { m.Stereo = 3; }, "Stereo", {"Mono"}},
        {"fendrel bitrate", FendrelProfile, &MainWindow::BitrateMenu, &MainWindow::Mp3BitrateButton,
         [](Mp3Group& m) { m.Bitrate = 32; }, "320kbps", {"32kbps"}},
        {"fendrel priority", FendrelProfile, &MainWindow::PrioMenu, &MainWindow::Mp3PrioButton,
         [](Mp3Group& m) { m.Priority = 4; }, "Idle", {"Higher"}},
        {"fendrel stereo", FendrelProfile, &MainWindow::StereoMenu, &MainWindow::Mp3StereoButton,
         [](Mp3Group& m) { m.Stereo = 4; }, "Swap", {"Right"}},
        {"a priority without an entry leaves the marks", FendrelProfile, &MainWindow::PrioMenu,
         &MainWindow::Mp3PrioButton, [](Mp3Group& m) { m.Priority = 9; }, "Idle", {"Highest"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow w(c.profile());
        // The record is written through this pointer after the second AddJob, so it must stay at
        // its address when the queue grows.
        TFileData* job = AddJob(w, "a");
        AddJob(w, "b");
        c.set(job->Mp3);
        SelectOnly(w, {0});
        (w.*c.button)->setCaption(c.decoy);
        // The decoy is in place before the popup draws the marks. A job's priority of 9 has no
        // entry and leaves the mark on Highest, unlike a default of 9, which falls back to Lower.
        w.Mp3MenuPopup(*(w.*c.menu));
        EXPECT_EQ(CheckedCaptions(w.*c.menu), c.marked);
    }
}

TEST(ShownValues, TheInfoTagDefaultIsAFieldThatTheMarkShows) {
    MainWindow w(QuilletProfile());
    w.Main->setActivePage(w.Defaults);
    // The field is on in a new window, so this first click turns it off; the last click of the
    // test turns it on again.
    w.InfoTagItem->click();
    EXPECT_FALSE(w.DefaultInfoTag);
    EXPECT_FALSE(w.InfoTagItem->checked());
    w.InfoTagItem->setChecked(true);  // a mark set behind the window's back is no value
    EXPECT_FALSE(w.DefaultOptions().InfoTag);
    w.Mp3MenuPopup(*w.VBRMenu);
    EXPECT_FALSE(w.InfoTagItem->checked()) << "the mark is drawn again before the menu opens";
    w.InfoTagItem->click();
    EXPECT_TRUE(w.DefaultInfoTag);
    EXPECT_TRUE(w.DefaultOptions().InfoTag);
}

TEST(ShownValues, TheChosenDriveDecidesTheTotalsWhateverTheMarksRead) {
    MainWindow w(QuilletProfile());
    std::vector<std::string> drives{"c:\\", "d:\\"};
    w.BuildDrivesMenu(drives);
    AddJob(w, "a", JobState::Queued, [](TFileData& job) {
        job.Wave.Path = "D:\\music\\a.wav";
        job.Mp3.Size = 3 * 1048576;
    });
    w.DrivesMenu->item(1)->click();
    EXPECT_EQ(w.ChosenDrive, 1);
    EXPECT_EQ(w.DriveRoot(), "d:\\");
    EXPECT_EQ(w.TotalBar->text(0), "3mb");
    // Only d: has a job, so a recount that took its drive from this mark on c: would lose the 3
    // MB.
    w.DrivesMenu->item(0)->setChecked(true);  // a mark set behind the window's back
    w.RecountTotals();
    EXPECT_EQ(w.TotalBar->text(0), "3mb");
    w.ShowChosenDrive();
    EXPECT_TRUE(w.DrivesMenu->item(1)->checked());
    EXPECT_FALSE(w.DrivesMenu->item(0)->checked());
    EXPECT_EQ(w.DriveButton->caption(), "Req. and free on d:");
}
