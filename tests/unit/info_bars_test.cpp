// The information bar under the queue and the per-file option buttons follow
// the selection: one job's values, several jobs' totals and shared options,
// nothing when no row is selected.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include "window/main_window.h"
#include "window/info_bars.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"

namespace {

// A job appended to the window's batch, as the probe would leave it, not selected.
TFileData* AddJob(MainWindow& window) {
    auto job = std::make_unique<TFileData>();
    job->Wave.Name = "song" + std::to_string(window.Batch.count());
    job->Wave.Path = "C:\\music\\" + job->Wave.Name + ".wav";
    job->Wave.Channels = 2;
    job->Wave.Bits = 16;
    job->Wave.Rate = 44100;
    job->Wave.Seconds = 64;
    // 64 s x 176,400 bytes are 11,289,600, and the size is 44 bytes more; the MP3's 1,024,000
    // bytes are 64 s at 16,000 bytes a second.
    job->Wave.Size = 11289644;
    job->Mp3.Size = 1024000;
    job->Mp3.Bitrate = 128;
    // The batch takes over the job, and the pointer returned is for access alone. Tests append
    // more jobs while holding earlier pointers, so an append must leave the existing jobs where
    // they are.
    return &window.Batch.append(std::move(job));
}

// A selection change makes the window refresh its bars at once, so a test sets the job's fields
// before this call. Later writes to the fields go unseen until another refresh.
void Select(MainWindow& window, TFileData* job, bool selected = true) {
    window.Batch.setSelected(window.Batch.rowOf(*job), selected);
}

// The texts in panel order: channels, sample rate, bits, playing time, source size and MP3 size.
// With several jobs selected the third is their count.
std::vector<std::string> Panels(const MainWindow& window) {
    std::vector<std::string> texts;
    for (int i = 0; i < window.WaveBar->panelCount(); ++i) texts.push_back(window.WaveBar->text(i));
    return texts;
}

// The per-file option buttons the program has.
std::vector<ui::DropDownButton*> OptionButtons(const MainWindow& window) {
    // A program without one of the options has a null pointer for it, so the buttons are filtered
    // before a test uses them. Quillet lacks priority and Fendrel lacks VBR.
    std::vector<ui::DropDownButton*> buttons;
    for (ui::DropDownButton* button : {window.Mp3BitrateButton, window.Mp3PrioButton, window.Mp3VBRButton,
                                       window.Mp3StereoButton, window.Mp3BitsButton})
        if (button) buttons.push_back(button);
    return buttons;
}

}  // namespace

// ---- the time text ---------------------------------------------------------------

struct MinutesCase {
    int64_t seconds;
    const char* text;
};

// GoogleTest finds this by argument type and prints it for a failing case; without it the struct
// would appear as raw bytes.
void PrintTo(const MinutesCase& c, std::ostream* os) { *os << c.seconds << " s"; }

class MinutesTextTest : public testing::TestWithParam<MinutesCase> {};

// Minutes don't roll over into hours, unlike in SecondsToText: 6000 s is "100:00", and the text
// grows past five characters where it must.
TEST_P(MinutesTextTest, MinutesAndTwoDigitSecondsPaddedToFiveCharacters) {
    EXPECT_EQ(MinutesText(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Times, MinutesTextTest,
                         testing::Values(MinutesCase{0, "00:00"}, MinutesCase{5, "00:05"}, MinutesCase{65, "01:05"},
                                         MinutesCase{599, "09:59"}, MinutesCase{600, "10:00"},
                                         MinutesCase{3599, "59:59"}, MinutesCase{6000, "100:00"},
                                         MinutesCase{60000, "1000:00"}));

// ---- one job ----------------------------------------------------------------------

TEST(InfoBarsOneJob, QuilletShowsTheJobsValuesAndEnablesItsButtons) {
    MainWindow window(QuilletProfile());
    TFileData* job = AddJob(window);
    job->Wave.Channels = 2;
    job->Wave.Rate = 22050;
    job->Wave.Bits = 8;
    job->Wave.Seconds = 65;
    job->Wave.Size = 10240;
    job->Mp3.Size = 3072;
    job->Mp3.Bitrate = 160;
    // The stored value is one above the number shown, as 0 is kept for constant bitrate: 5 gives
    // "4" and 0 gives "Off".
    job->Mp3.VBR = 5;
    job->Mp3.Stereo = 1;
    job->Mp3.Psycho = true;
    job->Mp3.Copy = true;
    Select(window, job);

    // Sizes are shown in units of 1024 bytes: 10,240 is 10kb and 3,072 is 3kb.
    EXPECT_EQ(Panels(window), (std::vector<std::string>{"Stereo", "22050Hz", "8-bit", "01:05", "10kb", "3kb"}));
    EXPECT_TRUE(window.WaveBar->panel(0).Bevel);
    EXPECT_TRUE(window.WaveBar->panel(1).Bevel);
    EXPECT_TRUE(window.IDButton->enabled());
    for (ui::DropDownButton* button : OptionButtons(window)) EXPECT_TRUE(button->enabled()) << button->name();
    EXPECT_EQ(window.Mp3BitrateButton->caption(), "160kbps");
    EXPECT_EQ(window.Mp3VBRButton->caption(), "4");
    EXPECT_EQ(window.Mp3StereoButton->caption(), "J stereo");
    // Each switch has a fixed place, a letter when on and an underscore when off; Psycho and Copy
    // account for the f and the o here.
    EXPECT_EQ(window.Mp3BitsButton->caption(), " f___  ___o");
    EXPECT_EQ(window.Mp3PrioButton, nullptr);
}

TEST(InfoBarsOneJob, QuilletShowsOffForConstantBitrate) {
    MainWindow window(QuilletProfile());
    TFileData* job = AddJob(window);
    job->Mp3.VBR = 0;
    Select(window, job);
    EXPECT_EQ(window.Mp3VBRButton->caption(), "Off");
}

TEST(InfoBarsOneJob, FendrelShowsPriorityStereoAndSwitchNames) {
    MainWindow window(FendrelProfile());
    TFileData* job = AddJob(window);
    job->Mp3.Priority = 4;
    // Quillet shows the same 1 as "J stereo", so the name of a value depends on the program's
    // profile.
    job->Mp3.Stereo = 1;
    job->Mp3.Delete = true;
    job->Mp3.Copyright = true;
    Select(window, job);

    EXPECT_EQ(window.Mp3PrioButton->caption(), "Higher");
    EXPECT_EQ(window.Mp3StereoButton->caption(), "Swap");
    EXPECT_EQ(window.Mp3BitsButton->caption(), " d_  _r_");
    EXPECT_EQ(window.Mp3BitrateButton->caption(), "128kbps");
    EXPECT_EQ(window.Mp3VBRButton, nullptr);
}

TEST(InfoBarsOneJob, NameOutsideTheTablesShowsEmptyCaptionInsteadOfReadingPastIt) {
    MainWindow window(FendrelProfile());
    TFileData* job = AddJob(window);
    // One value lies above the named range and the other below it, so both ends are tried. The
    // bitrate must still show beside the two empty captions.
    job->Mp3.Priority = 6;
    job->Mp3.Stereo = -1;
    Select(window, job);
    EXPECT_EQ(window.Mp3PrioButton->caption(), "");
    EXPECT_EQ(window.Mp3StereoButton->caption(), "");
    EXPECT_EQ(window.Mp3BitrateButton->caption(), "128kbps");
}

TEST(InfoBarsOneJob, RunningJobShowsItsValuesWithOnlyTheTagButtonEnabled) {
    for (const ProgramProfile* profile : {&QuilletProfile(), &FendrelProfile()}) {
        MainWindow window(*profile);
        TFileData* job = AddJob(window);
        // Must be set before Select, because the buttons are enabled or disabled during the
        // refresh that call causes.
        job->Started = true;
        Select(window, job);

        EXPECT_EQ(window.WaveBar->text(1), "44100Hz") << profile->appTitle;
        EXPECT_EQ(window.Mp3BitrateButton->caption(), "128kbps") << profile->appTitle;
        EXPECT_TRUE(window.IDButton->enabled()) << profile->appTitle;
        for (ui::DropDownButton* button : OptionButtons(window))
            EXPECT_FALSE(button->enabled()) << profile->appTitle << " " << button->name();
    }
}

struct ChannelCase {
    int channels;
    const char* name;
};

void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.channels << " channels"; }

class InfoBarsChannelsTest : public testing::TestWithParam<ChannelCase> {};

// Holds while the job has no SourceChannels of its own; a count there takes the panel over, as the
// next test shows.
TEST_P(InfoBarsChannelsTest, OddCountsAreMonoEvenCountsStereo) {
    MainWindow window(FendrelProfile());
    TFileData* job = AddJob(window);
    job->Wave.Channels = GetParam().channels;
    Select(window, job);
    EXPECT_EQ(window.WaveBar->text(0), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Channels, InfoBarsChannelsTest,
                         testing::Values(ChannelCase{1, "Mono"}, ChannelCase{2, "Stereo"}, ChannelCase{3, "Mono"},
                                         ChannelCase{4, "Stereo"}, ChannelCase{6, "Stereo"}));

// SourceChannels of 0 means no mixdown and falls back to the name for Channels. The other counts
// are printed as numbers, so 3 gives "3 ch" and not "Mono".
TEST(InfoBarsSourceChannels, ASourceMixedDownToStereoShowsItsOwnChannels) {
    const struct {
        int32_t sourceChannels;
        const char* text;
    } cases[] = {{0, "Stereo"}, {3, "3 ch"}, {6, "6 ch"}, {8, "8 ch"}};
    for (const auto& c : cases) {
        MainWindow window(QuilletProfile());
        TFileData* job = AddJob(window);
        job->Wave.Channels = 2;  // what the decoder writes for the encoder
        job->Wave.SourceChannels = c.sourceChannels;
        Select(window, job);
        EXPECT_EQ(window.WaveBar->text(0), c.text) << c.sourceChannels;
    }
}

// An empty LossyFormat leaves the bit depth in the panel. With a format the bitrate follows it in
// k, and a bitrate of 0 leaves the format alone, as in "Musepack".
TEST(InfoBarsLossySource, ALossySourceOfFfmpegsFormatsShowsItsFormatAndBitrateInPlaceOfTheBits) {
    const struct {
        const char* format;
        int32_t bitrate;
        const char* text;
    } cases[] = {{"", 0, "24-bit"}, {"AAC", 256, "AAC 256k"}, {"WMA Pro", 384, "WMA Pro 384k"}, {"Musepack", 0, "Musepack"}};
    for (const auto& c : cases) {
        MainWindow window(QuilletProfile());
        TFileData* job = AddJob(window);
        job->Wave.Bits = 24;
        job->Wave.LossyFormat = c.format;
        job->Wave.SourceBitrate = c.bitrate;
        Select(window, job);
        EXPECT_EQ(window.WaveBar->text(2), c.text) << c.format;
    }
}

struct KilobyteCase {
    int32_t bytes;
    const char* text;
};

void PrintTo(const KilobyteCase& c, std::ostream* os) { *os << c.bytes << " bytes"; }

class InfoBarsKilobytesTest : public testing::TestWithParam<KilobyteCase> {};

// The size is divided by 1024 and an exact half goes to the even neighbour: 1536 is 1.5 and
// becomes 2, 2560 is 2.5 and becomes 2, 3584 is 3.5 and becomes 4. Both sizes get the same bytes,
// so one table checks both panels.
TEST_P(InfoBarsKilobytesTest, SizesRoundHalvesToEven) {
    MainWindow window(QuilletProfile());
    TFileData* job = AddJob(window);
    job->Wave.Size = GetParam().bytes;
    job->Mp3.Size = GetParam().bytes;
    Select(window, job);
    EXPECT_EQ(window.WaveBar->text(4), GetParam().text);
    EXPECT_EQ(window.WaveBar->text(5), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, InfoBarsKilobytesTest,
                         testing::Values(KilobyteCase{0, "0kb"}, KilobyteCase{511, "0kb"}, KilobyteCase{513, "1kb"},
                                         KilobyteCase{1535, "1kb"}, KilobyteCase{1536, "2kb"},
                                         KilobyteCase{2560, "2kb"}, KilobyteCase{3584, "4kb"}));

// ---- no job -----------------------------------------------------------------------

TEST(InfoBarsNoJob, DeselectingAllEmptiesPanelsAndDisablesButtonsKeepingBevels) {
    for (const ProgramProfile* profile : {&QuilletProfile(), &FendrelProfile()}) {
        MainWindow window(*profile);
        TFileData* first = AddJob(window);
        TFileData* second = AddJob(window);
        // Deselecting one row at a time passes through a single selected job, and it is that
        // refresh that restores the bevels; the refresh for an empty selection leaves them alone.
        Select(window, first);
        Select(window, second);  // several: panels 0 and 1 lose their bevel
        Select(window, second, false);  // one: bevel back
        Select(window, first, false);

        EXPECT_EQ(Panels(window), std::vector<std::string>(6)) << profile->appTitle;
        EXPECT_TRUE(window.WaveBar->panel(0).Bevel) << profile->appTitle;
        EXPECT_TRUE(window.WaveBar->panel(1).Bevel) << profile->appTitle;
        EXPECT_FALSE(window.IDButton->enabled()) << profile->appTitle;
        for (ui::DropDownButton* button : OptionButtons(window)) {
            EXPECT_FALSE(button->enabled()) << profile->appTitle << " " << button->name();
            EXPECT_EQ(button->caption(), "") << profile->appTitle << " " << button->name();
        }
    }
}

TEST(InfoBarsNoJob, DeselectingAfterSeveralKeepsTheMissingBevels) {
    MainWindow window(QuilletProfile());
    TFileData* first = AddJob(window);
    TFileData* second = AddJob(window);
    Select(window, first);
    Select(window, second);
    // Both rows lose their selection before the one notification arrives.
    window.Batch.setSelected(0, 1, false);
    EXPECT_EQ(Panels(window), std::vector<std::string>(6));
    // The selection went from two jobs to none with no single job between, so nothing put the
    // bevels back. Resetting them for an empty selection would break this test.
    EXPECT_FALSE(window.WaveBar->panel(0).Bevel);
    EXPECT_FALSE(window.WaveBar->panel(1).Bevel);
    EXPECT_EQ(window.WaveBar->text(2), "");
}

// ---- which calls refresh ---------------------------------------------------------

TEST(InfoBarsRefresh, OnlyAStateChangeOfAGivenRowRefreshes) {
    MainWindow window(QuilletProfile());
    TFileData* job = AddJob(window);
    Select(window, job);
    ASSERT_EQ(window.Mp3BitrateButton->caption(), "128kbps");

    // Writing a field notifies nobody, so the button keeps its caption until something makes the
    // window read the job again.
    job->Mp3.Bitrate = 256;
    window.Batch.setSelected(-1, true);  // a state change of no row
    window.Batch.tagChanged(0);          // the row's texts and marker
    window.Batch.setCut(0, true);        // the row's look
    EXPECT_EQ(window.Mp3BitrateButton->caption(), "128kbps");

    // Moving the focus is enough for a refresh, even though the selection stays the same.
    window.Batch.setFocused(0);  // a state change of the row
    EXPECT_EQ(window.Mp3BitrateButton->caption(), "256kbps");
}

// ---- several jobs -----------------------------------------------------------------

TEST(InfoBarsSeveralJobs, ShowCountAndTotalsWithoutBevelsAndDisableTheTagButton) {
    MainWindow window(QuilletProfile());
    TFileData* first = AddJob(window);
    TFileData* second = AddJob(window);
    // If it were counted, its 64 s would turn the total time from 100:00 into 101:04.
    AddJob(window);  // not selected: not counted
    first->Wave.Seconds = 600;
    second->Wave.Seconds = 5400;
    first->Wave.Size = 1048576;
    second->Wave.Size = 524288;     // 1.5 MB in all
    first->Mp3.Size = 2097152;
    second->Mp3.Size = 524288;      // 2.5 MB in all
    Select(window, first);
    Select(window, second);

    // Totals are formed before rounding: 1.5 MB and 2.5 MB both go to the even 2, so both panels
    // read "2mb". 600 + 5400 s are 6000 s, or "100:00". Channels and rate have no total and stay
    // blank.
    EXPECT_EQ(Panels(window), (std::vector<std::string>{"", "", "002", "100:00", "2mb", "2mb"}));
    EXPECT_FALSE(window.WaveBar->panel(0).Bevel);
    EXPECT_FALSE(window.WaveBar->panel(1).Bevel);
    // The tag button needs a single selected job, while the option buttons stay enabled for
    // several.
    EXPECT_FALSE(window.IDButton->enabled());
    for (ui::DropDownButton* button : OptionButtons(window)) EXPECT_TRUE(button->enabled()) << button->name();
}

TEST(InfoBarsSeveralJobs, CountIsPaddedToThreeDigits) {
    MainWindow window(FendrelProfile());
    std::vector<TFileData*> jobs;
    for (int i = 0; i < 12; ++i) jobs.push_back(AddJob(window));
    for (TFileData* job : jobs) Select(window, job);
    EXPECT_EQ(window.WaveBar->text(2), "012");
}

TEST(InfoBarsSeveralJobs, SelectionWithTheRunningJobDisablesAllOptionButtons) {
    for (const ProgramProfile* profile : {&QuilletProfile(), &FendrelProfile()}) {
        MainWindow window(*profile);
        TFileData* first = AddJob(window);
        TFileData* running = AddJob(window);
        TFileData* last = AddJob(window);
        // The running job sits in the middle, so looking at the first or the last selected row
        // would miss it; one started job in the selection is enough to disable the buttons.
        running->Started = true;
        Select(window, first);
        Select(window, running);
        Select(window, last);
        for (ui::DropDownButton* button : OptionButtons(window))
            EXPECT_FALSE(button->enabled()) << profile->appTitle << " " << button->name();
        EXPECT_EQ(window.Mp3BitrateButton->caption(), "128kbps") << profile->appTitle;
    }
}

// One selection of several quillet jobs and the captions it should give.
struct MixedCase {
    const char* what;
    // One entry a job, in the order the jobs are appended and selected.
    std::vector<Mp3Group> options;
    const char* bitrate;
    const char* vbr;
    const char* stereo;
    const char* bits;
};

void PrintTo(const MixedCase& c, std::ostream* os) { *os << c.what; }

// The defaults show as "Off" and "Stereo", so a case needs to name just the values it varies.
Mp3Group Options(int bitrate, int vbr = 0, int stereo = 0) {
    Mp3Group options;
    options.Bitrate = bitrate;
    options.VBR = vbr;
    options.Stereo = stereo;
    return options;
}

// Works on its own copy of the options, so it can wrap a call to Options directly inside the
// table.
Mp3Group WithFlags(Mp3Group options, bool psycho, bool copy, bool infoTag = false) {
    options.Psycho = psycho;
    options.Copy = copy;
    options.InfoTag = infoTag;
    return options;
}

class InfoBarsMixedQuilletTest : public testing::TestWithParam<MixedCase> {};

TEST_P(InfoBarsMixedQuilletTest, SharedValuesShowAsForOneJobOthersShowTheMixedText) {
    const MixedCase& c = GetParam();
    MainWindow window(QuilletProfile());
    for (const Mp3Group& options : c.options) {
        TFileData* job = AddJob(window);
        // Replaces the whole group, including the size and bitrate AddJob set, and must come
        // before Select so that the refresh sees it.
        job->Mp3 = options;
        Select(window, job);
    }
    EXPECT_EQ(window.Mp3BitrateButton->caption(), c.bitrate) << c.what;
    EXPECT_EQ(window.Mp3VBRButton->caption(), c.vbr) << c.what;
    EXPECT_EQ(window.Mp3StereoButton->caption(), c.stereo) << c.what;
    EXPECT_EQ(window.Mp3BitsButton->caption(), c.bits) << c.what;
}

// The mixed text differs by button: "Various" for bitrate and stereo, "Var" for VBR and "various"
// in lower case for the switches. In "first and last alike" the odd job is in the middle, so
// comparing the two ends isn't enough. A difference in InfoTag alone also makes the switches
// "various".
INSTANTIATE_TEST_SUITE_P(
    Selections, InfoBarsMixedQuilletTest,
    testing::Values(
        MixedCase{"all alike", {Options(192, 3, 2), Options(192, 3, 2)}, "192kbps", "2", "MS stereo", " ____  ____"},
        MixedCase{"two bitrates", {Options(128), Options(192)}, "Various", "Off", "Stereo", " ____  ____"},
        MixedCase{"first and last alike", {Options(128), Options(192), Options(128)}, "Various", "Off", "Stereo",
                  " ____  ____"},
        MixedCase{"VBR 4 and off", {Options(128, 5), Options(128, 0)}, "128kbps", "Var", "Stereo", " ____  ____"},
        MixedCase{"two channel modes", {Options(128, 0, 0), Options(128, 0, 3)}, "128kbps", "Off", "Various",
                  " ____  ____"},
        MixedCase{"one switch differs",
                  {WithFlags(Options(128), true, true), WithFlags(Options(128), true, false)},
                  "128kbps", "Off", "Stereo", "various"},
        MixedCase{"same switches", {WithFlags(Options(128), true, true), WithFlags(Options(128), true, true)},
                  "128kbps", "Off", "Stereo", " f___  ___o"},
        MixedCase{"info tag is one of the flags",
                  {WithFlags(Options(128), false, false, true), WithFlags(Options(128), false, false, false)},
                  "128kbps", "Off", "Stereo", "various"}),
    [](const testing::TestParamInfo<MixedCase>& info) {
        // A GoogleTest name may hold letters, digits and underscores, so other characters become
        // underscores. The results must stay distinct: two cases whose texts differ in punctuation
        // alone would clash.
        std::string name = info.param.what;
        // The cast to unsigned char matters because isalnum is undefined for a negative char.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(InfoBarsSeveralJobs, FendrelPriorityAndSwitches) {
    MainWindow window(FendrelProfile());
    TFileData* first = AddJob(window);
    TFileData* second = AddJob(window);
    for (TFileData* job : {first, second}) {
        job->Mp3.Delete = true;
        job->Mp3.Copyright = true;
        job->Mp3.Priority = 2;
    }
    Select(window, first);
    Select(window, second);
    EXPECT_EQ(window.Mp3BitsButton->caption(), " d_  _r_");
    EXPECT_EQ(window.Mp3PrioButton->caption(), "Lower");

    second->Mp3.Priority = 3;
    second->Mp3.Private = true;
    // The fields were written directly, which sends no notification, so the refresh is asked for
    // here; without it the captions would still be "Lower" and " d_  _r_".
    window.QueueChange();
    EXPECT_EQ(window.Mp3PrioButton->caption(), "Various");
    EXPECT_EQ(window.Mp3BitsButton->caption(), "various");
}
