// The option menus: their entries and tags in both programs, editing the
// defaults on the Settings page and the selected jobs on the Files page, and
// the marks set before a menu opens.

#include <gtest/gtest.h>

#include "window/main_window.h"
#include "window/menu_tags.h"
#include "window/option_menus.h"
#include "queue/probe_bytes.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "tests/support/jobs.h"

namespace {

// "tag caption" for every entry, "-" for separators, "*" after a checked entry.
std::vector<std::string> Entries(const ui::PopupMenu* menu) {
    std::vector<std::string> entries;
    for (const auto& entry : menu->items())
        entries.push_back(entry->isSeparator() ? "-"
                                               : std::to_string(entry->tag()) + " " + entry->caption() +
                                                     (entry->checked() ? "*" : ""));
    return entries;
}

// The caption must match in full, with its "&" mark, and the first match wins. The menu keeps
// ownership of the entry returned. A missing caption is recorded as a failure and gives null,
// without ending the test.
ui::MenuItem* EntryNamed(const ui::PopupMenu* menu, const std::string& caption) {
    for (const auto& entry : menu->items())
        if (entry->caption() == caption) return entry.get();
    ADD_FAILURE() << "no entry " << caption << " in " << menu->name();
    return nullptr;
}

// Captions come in menu order, not in the order of the clicks, so the expected lists below follow
// the menu.
std::vector<std::string> CheckedCaptions(const ui::PopupMenu* menu) {
    std::vector<std::string> captions;
    for (const auto& entry : menu->items())
        if (entry->checked()) captions.push_back(entry->caption());
    return captions;
}

// Clicks and popups go by the active page. Tests that skip this call work on the Files page, where
// the selected jobs are the target.
void ShowSettingsPage(MainWindow& window) { window.Main->setActivePage(window.Defaults); }

// Adds the job's row to the selection.
void Select(MainWindow& window, const TFileData* job) { window.Batch.setSelected(window.Batch.rowOf(*job), true); }

using Strings = std::vector<std::string>;

}  // namespace

// ---- tags ----------------------------------------------------------------------------

TEST(MenuTags, GroupCodeAndValueDecodeEveryMenusTags) {
    struct Case {
        int tag, group, code, value;
    };
    // A tag is its group times 1000 plus a code. In groups 5, 6 and 7 the codes count from 1 and
    // the value is one less: 6004 is group 6, code 4, value 3. In the other groups here value and
    // code agree. The row for -1 follows C++ division, which truncates toward zero and leaves the
    // remainder negative.
    const Case cases[] = {{2128, 2, 128, 128}, {3000, 3, 0, 0},  {3012, 3, 12, 12}, {4008, 4, 8, 8},
                          {5001, 5, 1, 0},     {5002, 5, 2, 1},  {6004, 6, 4, 3},   {7001, 7, 1, 0},
                          {8004, 8, 4, 4},     {0, 0, 0, 0},     {-1, 0, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(menu_tags::TagGroup(c.tag), c.group) << c.tag;
        EXPECT_EQ(menu_tags::TagCode(c.tag), c.code) << c.tag;
        EXPECT_EQ(menu_tags::TagValue(c.tag), c.value) << c.tag;
    }
}

TEST(OptionMenus, FendrelMenusHoldTheirEntriesTagsAndInitialMarks) {
    MainWindow w(FendrelProfile());
    // The mark on 320kbps is only the state the menu is built with. Other tests find
    // DefaultBitrate at 128 without setting it, and the marks follow the values once Mp3MenuPopup
    // has run.
    EXPECT_EQ(Entries(w.BitrateMenu),
              (Strings{"2032 32kbps", "2040 40kbps", "2048 48kbps", "2056 56kbps", "2064 64kbps", "2080 80kbps",
                       "2096 96kbps", "2112 112kbps", "2128 128kbps", "2160 160kbps", "2192 192kbps", "2224 224kbps",
                       "2256 256kbps", "2320 320kbps*"}));
    EXPECT_EQ(Entries(w.PrioMenu), (Strings{"3000 Idle", "3001 Lowest", "3002 Lower", "3003 Normal", "3004 Higher",
                                            "3005 Highest*"}));
    // No entry carries 4003: the tags jump over the separator here, while Quillet's run on from
    // 4004 to 4005 across theirs. A switch has to be found by its tag and program, not by counting
    // entries.
    EXPECT_EQ(Entries(w.BitsMenu), (Strings{"4001 &Delete source", "4002 Check&sums", "-", "4004 &Private",
                                            "4005 Copy&right", "4006 &Copy"}));
    EXPECT_EQ(Entries(w.StereoMenu), (Strings{"7001 Stereo", "7002 Swap", "7003 Mono", "7004 Left", "7005 Right"}));
    EXPECT_EQ(Entries(w.EstMenu), (Strings{"5001 Current", "5002 Batch*"}));
    EXPECT_EQ(Entries(w.TreeMenu), (Strings{"6001 0*", "6002 1", "6003 2", "6004 3"}));
    // The five entries start without captions, so each text ends in the blank that Entries puts
    // after the tag. They stay hidden as long as they have nothing to show.
    EXPECT_EQ(Entries(w.RecentMenu), (Strings{"8000 ", "8001 ", "8002 ", "8003 ", "8004 "}));
    for (const auto& entry : w.RecentMenu->items()) EXPECT_FALSE(entry->visible());
    // Switches are independent of each other, so none may be a radio item; a bitrate excludes the
    // others, so all of them are.
    for (const auto& entry : w.BitsMenu->items()) EXPECT_FALSE(entry->radioItem());
    for (const auto& entry : w.BitrateMenu->items()) EXPECT_TRUE(entry->radioItem());
}

TEST(OptionMenus, QuilletMenusHoldTheirEntriesTagsAndInitialMarks) {
    MainWindow w(QuilletProfile());
    EXPECT_EQ(Entries(w.BitrateMenu),
              (Strings{"2008 8kbps", "2016 16kbps", "2024 24kbps", "-", "2032 32kbps", "2040 40kbps", "2048 48kbps",
                       "2056 56kbps", "2064 64kbps", "2080 80kbps", "2096 96kbps", "2112 112kbps", "2128 128kbps",
                       "2160 160kbps", "-", "2192 192kbps", "2224 224kbps", "2256 256kbps", "2320 320kbps*"}));
    // Group 3 holds the VBR choice here, but the priority in Fendrel. Code 0 is Off, so each
    // quality's code is one above its caption: "4" has tag 3005. Info Tag shares the group under
    // code 12.
    EXPECT_EQ(Entries(w.VBRMenu), (Strings{"3000 Off*", "3001 0", "3002 1", "3003 2", "3004 3", "3005 4", "3006 5",
                                           "3007 6", "3008 7", "3009 8", "3010 9", "-", "3012 Info Tag*"}));
    // As a radio item it would lose its mark to the quality chosen beside it; this way "Off" and
    // "Info Tag" can both be checked.
    EXPECT_FALSE(w.InfoTagItem->radioItem());
    // The same tag names another switch in each program: 4004 is "&Private" in Fendrel and
    // "&Different block types" here.
    EXPECT_EQ(Entries(w.BitsMenu),
              (Strings{"4001 Disable psycho-acoustics (-&f)", "4002 Quality improvements (-&h)",
                       "4003 Disable sfb=21 cutoff (-&k)", "4004 &Different block types", "-", "4005 Delete &source",
                       "4006 CRC &protection", "4007 &Copyright", "4008 Non-&original"}));
    // Stereo values differ by program too: Mono is 7004 here, value 3, but 7003 in Fendrel, value
    // 2.
    EXPECT_EQ(Entries(w.StereoMenu), (Strings{"7001 Stereo", "7002 J stereo", "7003 MS stereo", "7004 Mono"}));
}

// ---- the arithmetic ------------------------------------------------------------------

TEST(OptionMenus, QuilletLimitsTheBitrateBySampleRate) {
    struct Case {
        int bitrate, rate, stored;
    };
    // The rows show two limits. At 16000 and 22050 the bitrate is capped at 160, and 8 may stay;
    // from 32000 upwards 320 may stay, and anything below 32 is raised to 32, so 24 at 48000
    // becomes 32.
    const Case cases[] = {{320, 22050, 160}, {8, 44100, 32}, {320, 32000, 320}, {8, 32000, 32},
                          {160, 16000, 160}, {8, 22050, 8},  {24, 48000, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(LimitBitrateBySampleRate(c.bitrate, c.rate), c.stored) << c.bitrate << " kbps at " << c.rate;
}

TEST(OptionMenus, EstimatedSizeIsThePlayingTimeTimesTheBitrate) {
    WaveGroup wave;
    wave.Channels = 2;
    wave.Bits = 16;
    wave.Rate = 44100;
    wave.Size = 11289600;  // 64 seconds
    // 2 channels of 16 bits at 44100 make 176,400 bytes a second, so the wave lasts 64 seconds. At
    // 128 kbps each second takes 16,000 bytes, and 64 x 16,000 = 1,024,000.
    EXPECT_EQ(EstimatedMp3Size(wave, 128), 1024000);
    EXPECT_EQ(EstimatedMp3Size(wave, 64), 512000);
    // Halves go to the even neighbour: 40 / 16 x 1 = 2.5 -> 2; 56 / 16 = 3.5 -> 4.
    wave.Channels = 1;
    wave.Bits = 1;
    // One channel of one bit at 16000 is 2,000 bytes a second: 40 bytes last 0.02 seconds, and 1
    // kbps is 125 bytes a second, which gives the 2.5.
    wave.Rate = 16000;
    wave.Size = 40;
    EXPECT_EQ(EstimatedMp3Size(wave, 1), 2);
    wave.Size = 56;
    EXPECT_EQ(EstimatedMp3Size(wave, 1), 4);
    wave.Rate = 0;  // a damaged record divides by nothing
    EXPECT_EQ(EstimatedMp3Size(wave, 128), 0);
}

// ---- clicks ----------------------------------------------------------------------------

TEST(OptionMenus, SettingsPageBitrateChangesOnlyTheDefault) {
    MainWindow w(FendrelProfile());
    TFileData* job = AddJob(w, "a");
    // The job stays selected when the page changes, so the test shows that the page, not the
    // selection, decides what a click edits.
    Select(w, job);
    ShowSettingsPage(w);
    // A recount would write over this text; finding it unchanged after the click shows that none
    // ran.
    w.TotalBar->setText(0, "untouched");
    EntryNamed(w.BitrateMenu, "192kbps")->click();
    EXPECT_EQ(w.DefaultBitrate, 192);
    EXPECT_EQ(w.Bitrate->caption(), "192kbps");
    EXPECT_EQ(job->Mp3.Bitrate, 128);
    EXPECT_EQ(job->Mp3.Size, 1024000);
    EXPECT_EQ(w.TotalBar->text(0), "untouched");
    EXPECT_EQ(CheckedCaptions(w.BitrateMenu), Strings{"192kbps"});
}

TEST(OptionMenus, FilesPageBitrateChangesEverySelectedJobAndRecounts) {
    MainWindow w(FendrelProfile());
    TFileData* a = AddJob(w, "a");
    TFileData* b = AddJob(w, "b");
    TFileData* c = AddJob(w, "c");
    TFileData* d = AddJob(w, "d");
    // Twice the bytes at the same format is twice the playing time, 128 seconds, so b's MP3 comes
    // out at twice the size of a's and c's.
    b->Wave.Size = 11289600 * 2;
    // Job d is left out: it has to keep its 128 kbps, yet still count in the totals below.
    SelectOnly(w, {0, 1, 2});
    EntryNamed(w.BitrateMenu, "64kbps")->click();
    for (const TFileData* job : {a, b, c}) EXPECT_EQ(job->Mp3.Bitrate, 64);
    EXPECT_EQ(a->Mp3.Size, 512000);
    EXPECT_EQ(b->Mp3.Size, 1024000);
    EXPECT_EQ(c->Mp3.Size, 512000);
    EXPECT_EQ(d->Mp3.Bitrate, 128);
    EXPECT_EQ(w.DefaultBitrate, 128);
    // The recount: job count and required space (all four sources lie on C:).
    EXPECT_EQ(w.AllBar1->text(2), "004");
    EXPECT_EQ(w.TotalBar->text(0), "3mb");  // 512,000 + 1,024,000 + 512,000 + 1,024,000 bytes
    EXPECT_EQ(w.Mp3BitrateButton->caption(), "64kbps");
    EXPECT_EQ(w.WaveBar->text(2), "003");
}

TEST(OptionMenus, QuilletFilesPageBitrateKeepsEachJobWithinItsSampleRatesLimits) {
    MainWindow w(QuilletProfile());
    TFileData* low = AddJob(w, "low");
    low->Wave.Rate = 22050;
    TFileData* mid = AddJob(w, "mid");
    mid->Wave.Rate = 32000;
    TFileData* high = AddJob(w, "high");
    SelectOnly(w, {0, 1, 2});
    // One click stores a different value in each job: the limit is applied per job, by its own
    // sample rate, to the bitrate clicked.
    EntryNamed(w.BitrateMenu, "320kbps")->click();
    EXPECT_EQ(low->Mp3.Bitrate, 160);
    EXPECT_EQ(mid->Mp3.Bitrate, 320);
    EXPECT_EQ(high->Mp3.Bitrate, 320);
    // The size must follow from the 160 that was stored, not from the 320 that was clicked.
    EXPECT_EQ(low->Mp3.Size, EstimatedMp3Size(low->Wave, 160));
    // Now the lower limit acts: 22050 allows 8, while 32000 and 44100 raise it to 32.
    EntryNamed(w.BitrateMenu, "8kbps")->click();
    EXPECT_EQ(low->Mp3.Bitrate, 8);
    EXPECT_EQ(mid->Mp3.Bitrate, 32);
    EXPECT_EQ(high->Mp3.Bitrate, 32);
}

TEST(OptionMenus, PriorityVbrStereoTreeAndEstimateSetTheirValuesAndCaptions) {
    MainWindow f(FendrelProfile());
    TFileData* job = AddJob(f, "a");
    Select(f, job);
    EntryNamed(f.PrioMenu, "Normal")->click();
    EXPECT_EQ(job->Mp3.Priority, 3);
    EXPECT_EQ(f.Mp3PrioButton->caption(), "Normal");
    EntryNamed(f.StereoMenu, "Left")->click();
    // "Left" has tag 7004, and group 7 counts from 1, so 3 is stored.
    EXPECT_EQ(job->Mp3.Stereo, 3);
    EXPECT_EQ(f.Mp3StereoButton->caption(), "Left");
    ShowSettingsPage(f);
    EntryNamed(f.PrioMenu, "Idle")->click();
    EXPECT_EQ(f.DefaultPriority, 0);
    EXPECT_EQ(f.Priority->caption(), "Idle");
    EntryNamed(f.StereoMenu, "Mono")->click();
    EXPECT_EQ(f.DefaultStereo, 2);
    EXPECT_EQ(f.StereoButton->caption(), "Mono");
    // The job still has the 3 from the Files page, although the default has since become 0.
    EXPECT_EQ(job->Mp3.Priority, 3);
    EntryNamed(f.TreeMenu, "2")->click();
    EXPECT_EQ(f.DefaultTreeDepth, 2);
    EXPECT_EQ(f.TreeButton->caption(), "2");

    MainWindow q(QuilletProfile());
    TFileData* qjob = AddJob(q, "a");
    Select(q, qjob);
    EntryNamed(q.VBRMenu, "4")->click();
    // The stored value is the tag's code, one above the quality in the caption, because 0 stands
    // for Off.
    EXPECT_EQ(qjob->Mp3.VBR, 5);
    EXPECT_EQ(q.Mp3VBRButton->caption(), "4");
    ShowSettingsPage(q);
    EntryNamed(q.VBRMenu, "9")->click();
    EXPECT_EQ(q.DefaultVBR, 10);
    EXPECT_EQ(q.VBR->caption(), "9");
}

TEST(OptionMenus, EstimateEntriesInvertTheirMarkAndSetTheSelector) {
    MainWindow w(QuilletProfile());
    // "Batch" carries the mark at the start. The click checks "Current" and takes that mark away,
    // since the two exclude each other.
    EntryNamed(w.EstMenu, "Current")->click();
    EXPECT_FALSE(w.EstimateForBatch);
    EXPECT_EQ(w.Selector->caption(), "current");
    EntryNamed(w.EstMenu, "Batch")->click();
    EXPECT_TRUE(w.EstimateForBatch);
    EXPECT_EQ(w.Selector->caption(), "batch");
    EXPECT_EQ(CheckedCaptions(w.EstMenu), Strings{"Batch"});
    // The checked entry again: no mark left, the same value.
    EntryNamed(w.EstMenu, "Batch")->click();
    EXPECT_TRUE(CheckedCaptions(w.EstMenu).empty());
    EXPECT_TRUE(w.EstimateForBatch);
    EXPECT_EQ(w.Selector->caption(), "batch");
    // Opening the menu shows the estimate again: "Current" stays unchecked, "Batch" as it was.
    w.Mp3MenuPopup(*w.EstMenu);
    EXPECT_TRUE(CheckedCaptions(w.EstMenu).empty());
    // The first click checks "Current" and sets the value, the second only removes the mark. That
    // leaves an unmarked menu with EstimateForBatch false, from which the popup has to bring the
    // mark back.
    EntryNamed(w.EstMenu, "Current")->click();
    EntryNamed(w.EstMenu, "Current")->click();  // inverted away, value stays "current"
    w.Mp3MenuPopup(*w.EstMenu);
    EXPECT_EQ(CheckedCaptions(w.EstMenu), Strings{"Current"});
}

TEST(OptionMenus, InfoTagOnTheFilesPageSetsTheJobsAndTheDefault) {
    MainWindow w(QuilletProfile());
    TFileData* a = AddJob(w, "a");
    TFileData* b = AddJob(w, "b");
    a->Mp3.InfoTag = b->Mp3.InfoTag = true;
    SelectOnly(w, {0, 1});
    // The entry starts checked, so the first click turns it off, and its new mark goes to both
    // selected jobs and to the default as well. A bitrate clicked on the Files page leaves the
    // default alone.
    w.InfoTagItem->click();
    EXPECT_FALSE(w.InfoTagItem->checked());
    EXPECT_FALSE(a->Mp3.InfoTag);
    EXPECT_FALSE(b->Mp3.InfoTag);
    EXPECT_FALSE(w.DefaultOptions().InfoTag);
    w.InfoTagItem->click();
    EXPECT_TRUE(a->Mp3.InfoTag);
    EXPECT_TRUE(w.DefaultOptions().InfoTag);
}

TEST(OptionMenus, SwitchEntriesSetTheFlagOfTheirPosition) {
    MainWindow w(FendrelProfile());
    TFileData* a = AddJob(w, "a");
    TFileData* b = AddJob(w, "b");
    SelectOnly(w, {0, 1});
    EntryNamed(w.BitsMenu, "&Private")->click();
    EXPECT_TRUE(a->Mp3.Private);
    EXPECT_TRUE(b->Mp3.Private);
    EXPECT_FALSE(a->Mp3.Copy);
    // Each switch has a fixed place in the caption, in menu order with blanks between the groups:
    // a letter when set, "_" when not. "Check&sums" below fills the second place with "s".
    EXPECT_EQ(w.Mp3BitsButton->caption(), " __  p__");
    EntryNamed(w.BitsMenu, "Check&sums")->click();
    EXPECT_TRUE(a->Mp3.CRC);
    EXPECT_EQ(w.Mp3BitsButton->caption(), " _s  p__");
}

TEST(OptionMenus, OtherTagsAreIgnored) {
    MainWindow w(FendrelProfile());
    TFileData* job = AddJob(w, "a");
    Select(w, job);
    // The menus use groups 2 to 8. These tags fall into groups 0, 1 and 9, and -2128 into -2; 1128
    // would pass for a bitrate of 128 if only the code were looked at.
    for (int tag : {0, 1, 999, 1128, 9000, -2128}) {
        ui::MenuItem stray("", "128kbps", tag);
        w.Mp3MenuClick(stray);
    }
    EXPECT_EQ(w.DefaultBitrate, 128);
    EXPECT_EQ(job->Mp3.Bitrate, 128);
    EXPECT_TRUE(w.EstimateForBatch);
}

// ---- marks before opening ----------------------------------------------------------------

TEST(OptionMenus, SettingsPagePopupMarksTheDefaults) {
    MainWindow w(QuilletProfile());
    ShowSettingsPage(w);
    // The fields are set directly, without a click, so the marks are out of date until
    // Mp3MenuPopup renews them.
    w.DefaultBitrate = 192;
    w.DefaultVBR = 4;  // quality 3
    w.DefaultStereo = 3;
    w.DefaultTreeDepth = 1;
    for (ui::PopupMenu* menu : {w.BitrateMenu, w.VBRMenu, w.StereoMenu, w.TreeMenu}) w.Mp3MenuPopup(*menu);
    EXPECT_EQ(CheckedCaptions(w.BitrateMenu), Strings{"192kbps"});
    // VBR 4 is tag 3004, captioned "3". The Info Tag mark stands beside it, as it is not part of
    // the radio choice.
    EXPECT_EQ(CheckedCaptions(w.VBRMenu), (Strings{"3", "Info Tag"}));
    EXPECT_EQ(CheckedCaptions(w.StereoMenu), Strings{"Mono"});
    EXPECT_EQ(CheckedCaptions(w.TreeMenu), Strings{"1"});
}

TEST(OptionMenus, FilesPagePopupMarksTheOneJobOrElseTheDefault) {
    MainWindow w(QuilletProfile());
    TFileData* a = AddJob(w, "a");
    AddJob(w, "b");
    // With a alone selected the marks come from its own values: stereo 2 is tag 7003, "MS stereo"
    // in this program.
    a->Mp3.Bitrate = 256;
    a->Mp3.Stereo = 2;
    Select(w, a);
    w.Mp3MenuPopup(*w.BitrateMenu);
    w.Mp3MenuPopup(*w.StereoMenu);
    EXPECT_EQ(CheckedCaptions(w.BitrateMenu), Strings{"256kbps"});
    EXPECT_EQ(CheckedCaptions(w.StereoMenu), Strings{"MS stereo"});

    w.DefaultBitrate = 96;
    w.DefaultStereo = 1;
    w.DefaultVBR = 2;
    // With two jobs selected neither one speaks for both, so the marks fall back to the defaults,
    // even for the bitrate, where a holds 256.
    SelectOnly(w, {0, 1});
    for (ui::PopupMenu* menu : {w.BitrateMenu, w.StereoMenu, w.VBRMenu}) w.Mp3MenuPopup(*menu);
    EXPECT_EQ(CheckedCaptions(w.BitrateMenu), Strings{"96kbps"});
    EXPECT_EQ(CheckedCaptions(w.StereoMenu), Strings{"J stereo"});
    EXPECT_EQ(CheckedCaptions(w.VBRMenu), (Strings{"1", "Info Tag"}));
}

TEST(OptionMenus, SwitchMenuShowsAFlagOnlyWhenEverySelectedJobHasIt) {
    MainWindow w(QuilletProfile());
    TFileData* a = AddJob(w, "a");
    TFileData* b = AddJob(w, "b");
    a->Mp3.Quality = a->Mp3.Copy = true;
    b->Mp3.Copy = true;
    // Both jobs have Copy and only a has Quality, so just "Non-&original" is checked.
    SelectOnly(w, {0, 1});
    w.Mp3MenuPopup(*w.BitsMenu);
    EXPECT_EQ(CheckedCaptions(w.BitsMenu), Strings{"Non-&original"});
    // With b out of the selection the next popup has to set the Quality mark again: marks are
    // worked out afresh each time, not only cleared.
    SelectOnly(w, {0});
    w.Mp3MenuPopup(*w.BitsMenu);
    EXPECT_EQ(CheckedCaptions(w.BitsMenu), (Strings{"Quality improvements (-&h)", "Non-&original"}));
}
