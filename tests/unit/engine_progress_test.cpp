// The engine's pure parts: the time text, the progress figures of a tick,
// where a job's MP3 goes, the free-space test and the meaning of exit codes.

#include <gtest/gtest.h>

#include "engine/job_paths.h"
#include "engine/monitor.h"
#include "engine/progress.h"
#include "window/target_folder.h"

namespace {

// Each part comes from a division that truncates toward zero and is padded to at least two
// characters. So 360000 s widens the hours to 100 instead of rolling into days, and -65 splits
// into -1 minute and -5 seconds. Negative counts do arise: a job past 100% has a remaining time
// below zero.
TEST(SecondsToTextTest, WritesHoursMinutesAndSecondsWithTheirOddEdges) {
    const struct {
        int32_t seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},      {83, "00:01:23"},        {3599, "00:59:59"},   {3600, "01:00:00"},
        {36000, "10:00:00"},  {360000, "100:00:00"},   {59, "00:00:59"},     {-5, "00:00:-5"},
        {86399, "23:59:59"},  {-65, "00:-1:-5"},
    };
    for (const auto& c : cases) EXPECT_EQ(SecondsToText(c.seconds), c.text) << c.seconds;
}

// The MP3's bits divided by the bitrate give seconds of audio, and these times the source's bytes
// a second give the done bytes: 512,000 x 8 / 128,000 = 32 s, and 32 x 176,400 = 5,644,800. A kbps
// is 1000 bits here, not 1024.
TEST(ProgressTest, DoneBytesFollowTheMp3SizeAtTheJobsBitrate) {
    // Half of a 64-second CD-quality source at 128 kbps.
    EXPECT_EQ(DoneBytesFromMp3Size(512000, 128, 2, 16, 44100), 5644800);
    EXPECT_EQ(DoneBytesFromMp3Size(0, 128, 2, 16, 44100), 0);
    EXPECT_EQ(DoneBytesFromMp3Size(1000, 0, 2, 16, 44100), 0) << "no bitrate, no division";
    // Mono 8-bit 22050 Hz: 176,400 bits a second; 16,000 bytes at 64 kbps is 2 s.
    EXPECT_EQ(DoneBytesFromMp3Size(16000, 64, 1, 8, 22050), 44100);
}

// Status, stage and jobRemaining follow the job's own bytes and time, while percent and elapsed
// follow the batch. The estimate is the job's remaining time unless estimateForBatch is set: 25%
// of the batch after 30 s means 120 s in total, so 90 s to go.
TEST(ProgressTest, FiguresOfATickMatchTheWorkedCases) {
    struct Case {
        const char* what;
        ProgressInput in;
        const char* status;
        // Completed quarters of the job, truncated: 37.6 / 25 = 1.5 gives 1, and 110 / 25 = 4.4
        // gives 4.
        int image;
        // Worked out from the exact share, not from the percent shown: 10 s at 37.6% makes 26.6 s
        // in total and 17 s to go, whereas 38% would give 16.
        int64_t jobRemaining;
        // Audio still to convert over the seconds still to go. In the 37.6% case that is 8 x 0.624
        // = 4.99 s over 17 s, or 0.29x. Past the end both are negative, -0.8 over -1, so the speed
        // stays positive.
        const char* speed;
        const char* estimate;
        const char* percent;
        const char* position;
        const char* elapsed;
    };
    // The values stand in the order of ProgressInput's fields: job and batch milliseconds, source
    // bytes and bytes done, source seconds, batch bytes and bytes done, the choice of estimate,
    // the position. Reordering the struct could shift them without a compile error.
    const Case cases[] = {
        {"half of a 64-second job after 20 s, batch of that job alone",
         {20000, 20000, 11289600, 5644800, 64, 11289600, 5644800, false, 1}, "50% completed", 2, 20, "1.60x",
         "00:00:20", "50%", "001", "00:00:20"},
        {"first tick, nothing written yet",
         {1000, 1000, 11289600, 0, 64, 11289600, 0, false, 7}, "0% completed", 0, 0, "0.00x", "00:00:00", "0%",
         "007", "00:00:01"},
        {"the batch estimate when chosen: a quarter of the batch after 30 s",
         {20000, 30000, 11289600, 5644800, 64, 4 * 11289600.0L, 11289600, true, 1234}, "50% completed", 2, 20,
         "1.60x", "00:01:30", "25%", "1234", "00:00:30"},
        {"37.6 % rounds up in the status, the stage stays 1",
         {10000, 10000, 1000, 376, 8, 1000, 376, false, 2}, "38% completed", 1, 17, "0.29x", "00:00:17", "38%",
         "002", "00:00:10"},
        {"a VBR job past 100 %: negative estimate, stage stays 4",
         {10000, 10000, 1000, 1100, 8, 1000, 1100, false, 1}, "110% completed", 4, -1, "0.80x", "00:00:-1",
         "110%", "001", "00:00:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgressFigures f = ComputeProgress(c.in);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.image, c.image);
        EXPECT_EQ(f.jobRemaining, c.jobRemaining);
        EXPECT_EQ(f.speedText, c.speed);
        EXPECT_EQ(f.estimate, c.estimate);
        EXPECT_EQ(f.percentText, c.percent);
        EXPECT_EQ(f.position, c.position);
        EXPECT_EQ(f.elapsed, c.elapsed);
    }
}

TEST(ProgressTest, ASixHourSourceCountsItsBytesBeyondTwoGigabytes) {
    // Six hours of CD audio, 21,600 s x 176,400 bytes; 16,200 s of it written at 128 kbps (16,000 bytes a second).
    const int64_t source = 3810240000;
    const int64_t done = DoneBytesFromMp3Size(16200 * 16000, 128, 2, 16, 44100);
    // The MP3 size, 259,200,000, still fits an int, but the result, 2,857,680,000, exceeds the
    // 2,147,483,647 of a signed 32-bit number. The expected product is therefore widened before it
    // is multiplied.
    EXPECT_EQ(done, int64_t{16200} * 176400);

    ProgressInput in;
    in.jobElapsedMs = 1200000;  // 75 % in 1,200 s: 400 s to go
    in.batchElapsedMs = 1200000;
    in.waveSize = source;
    in.waveDoneBytes = done;
    in.waveSeconds = 21600;
    in.batchBytes = source;
    in.batchDoneBytes = static_cast<long double>(done);
    in.estimateForBatch = false;
    const ProgressFigures f = ComputeProgress(in);
    EXPECT_EQ(f.status, "75% completed");
    EXPECT_EQ(f.jobRemaining, 400);
    EXPECT_EQ(f.speedText, "13.50x");  // 5,400 s of audio in 400 s
    EXPECT_EQ(f.percentText, "75%");

    // The free-space test with an estimate beyond 32 bits: 6 GB free is a fifth above 5 GB.
    EXPECT_TRUE(IsShortOfSpace(6000000000.0L, 5000000000));
    EXPECT_FALSE(IsShortOfSpace(6000000001.0L, 5000000000));
}

TEST(ProgressTest, RemainingTimeRoundsHalvesToTheEvenNeighbour) {
    // 2500 ms at 50 %: total 5 s, 2.5 s to go -> 2; 3500 ms: 3.5 -> 4.
    EXPECT_EQ(RemainingSeconds(2500, 50), 2);
    EXPECT_EQ(RemainingSeconds(3500, 50), 4);
    // At 0% there is nothing to extrapolate from, so the answer is 0 whatever the elapsed time;
    // the first-tick case above expects the same.
    EXPECT_EQ(RemainingSeconds(123456, 0), 0);
}

TEST(ProgressTest, TitleCarriesThePercentAndTheProgramName) {
    EXPECT_EQ(ProgressTitle("50%", "Quillet"), "50% -=- Quillet");
    EXPECT_EQ(ProgressTitle("7%", "Fendrel"), "7% -=- Fendrel");
}

TEST(JobPathsTest, OutputGoesBesideTheSourceOrIntoTheTargetWithItsCopiedLevels) {
    struct Case {
        const char* what;
        const char* source;
        const char* target;
        // How many of the folders nearest the file are recreated under the target, counted upwards
        // from the file: for C:\music\album\song.wav a depth of 1 takes album and 2 takes
        // music\album. The drive is no level, so a greater depth adds nothing.
        int depth;
        const char* levels;
        // Stays empty without a target, although path then still names the source's folder.
        const char* folder;
        const char* path;
    };
    const Case cases[] = {
        {"no target: beside the source, whatever the depth", "C:\\music\\album\\song.wav", "", 2, "", "",
         "C:\\music\\album\\song.mp3"},
        {"depth 0", "C:\\music\\album\\song.wav", "D:\\out\\", 0, "", "D:\\out\\", "D:\\out\\song.mp3"},
        {"depth 1", "C:\\music\\album\\song.wav", "D:\\out\\", 1, "album\\", "D:\\out\\album\\",
         "D:\\out\\album\\song.mp3"},
        {"depth 2", "C:\\music\\album\\song.wav", "D:\\out\\", 2, "music\\album\\", "D:\\out\\music\\album\\",
         "D:\\out\\music\\album\\song.mp3"},
        {"deeper than the tree: all of it", "C:\\music\\album\\song.wav", "D:\\out\\", 3, "music\\album\\",
         "D:\\out\\music\\album\\", "D:\\out\\music\\album\\song.mp3"},
        {"source in the drive's root: no levels", "C:\\song.wav", "D:\\out\\", 3, "", "D:\\out\\",
         "D:\\out\\song.mp3"},
        {"only the last extension goes", "C:\\a\\song.live.aiff", "", 0, "", "", "C:\\a\\song.live.mp3"},
        {"a dot in a folder name is no extension", "C:\\a.b\\song", "", 0, "", "", "C:\\a.b\\song.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JobOutput out = ComputeJobOutput(c.source, c.target, c.depth);
        EXPECT_EQ(out.levels, c.levels);
        EXPECT_EQ(out.outputFolder, c.folder);
        EXPECT_EQ(out.outputPath, c.path);
        EXPECT_EQ(out.besideSource, ReplaceExtension(c.source, ".mp3"));
    }
    // Each level keeps its own backslash, so joining the pieces gives the input back.
    EXPECT_EQ(SplitLevels("music\\album\\"), (std::vector<std::string>{"music\\", "album\\"}));
    EXPECT_EQ(FileNameOf("C:\\music\\song.wav"), "song.wav");
    EXPECT_EQ(FolderOf("C:\\music\\song.wav"), "C:\\music\\");
    EXPECT_EQ(WithTrailingBackslash("D:\\out"), "D:\\out\\");
}

TEST(JobPathsTest, ADriveIsShortOnlyWhenItsFreeSpaceIsKnownAndAtMostAFifthAboveTheEstimate) {
    EXPECT_TRUE(IsShortOfSpace(1200000, 1000000));
    EXPECT_FALSE(IsShortOfSpace(1200001, 1000000));
    EXPECT_TRUE(IsShortOfSpace(1, 1000000));
    EXPECT_FALSE(IsShortOfSpace(0, 1000000)) << "free space that cannot be told is never short";
}

TEST(MonitorTest, ExitCodesMeanWhatEachProgramsEncoderMeansByThem) {
    const struct {
        // 0xC0000005 lies above the int32_t range and needs its cast in this braced list, where a
        // narrowing constant would not compile.
        int32_t code;
        // Decides what code 1 means: Halted when set, Failed otherwise. The codes 0 and -1 are
        // tried both ways and mean the same.
        bool oneIsHalt;
        EncoderOutcome outcome;
    } cases[] = {
        {0, false, EncoderOutcome::Completed},  {0, true, EncoderOutcome::Completed},
        {-2, false, EncoderOutcome::Stopped},   {-1, false, EncoderOutcome::Halted},
        {-1, true, EncoderOutcome::Halted},     {1, true, EncoderOutcome::Halted},
        {1, false, EncoderOutcome::Failed},     {3, true, EncoderOutcome::Failed},
        {259, true, EncoderOutcome::Failed},    {static_cast<int32_t>(0xC0000005), false, EncoderOutcome::Failed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.outcome, OutcomeOfExitCode(c.code, c.oneIsHalt)) << c.code << " one is halt " << c.oneIsHalt;
}

}  // namespace
