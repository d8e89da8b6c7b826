// The recovery file's decisions: the finished-jobs record and its torn ends,
// folding it into a snapshot, which file a start restores from, and when a
// snapshot is written.

#include <gtest/gtest.h>

#include "settings/recovery.h"

using namespace settings;

namespace {

// The track stays at its default, so the job stands for a whole file and not for a track of an
// image.
SavedJob JobAt(const std::string& path) {
    SavedJob job;
    job.path = path;
    return job;
}

std::vector<std::string> Paths(const std::vector<SavedJob>& jobs) {
    std::vector<std::string> paths;
    for (const SavedJob& job : jobs) paths.push_back(job.path);
    return paths;
}

TEST(RecoveryFilesTest, LieBesideTheJobListFile) {
    EXPECT_EQ(RecoveryFileFor("c:\\tools\\quillet.dat"), "c:\\tools\\quillet.rec");
    EXPECT_EQ(FinishedRecordFor("c:\\tools\\quillet.dat"), "c:\\tools\\quillet.done");
    // Only a dot in the last path component starts an extension. This name has none, so the ending
    // is appended; cutting at the last dot would give "c:\my.rec".
    EXPECT_EQ(RecoveryFileFor("c:\\my.tools\\fendrel"), "c:\\my.tools\\fendrel.rec");
}

// An entry carries the path's length before and after the path. The closing length shows that the
// entry was written to its end, so a write cut off at any point loses that entry but none before
// it.
TEST(FinishedRecordTest, KeepsTheWholeEntriesAndStopsAtATornOne) {
    const std::string a = FinishedEntryBytes("C:\\a.wav");
    const std::string b = FinishedEntryBytes("D:\\music\\b.wav");
    const std::string empty = FinishedEntryBytes("");
    // The lengths are four bytes, low byte first, and need an explicit count in std::string
    // because a zero byte would end the literal. FF FF FF 7F is 2147483647 with eight bytes behind
    // it; adding to it in signed 32 bits would overflow. In the last case the path has 8
    // characters and the closing length says 9: parsing ends there, and the whole entry b behind
    // it is not looked for.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> paths;
    } cases[] = {
        {"nothing", "", {}},
        {"two whole entries", a + b, {"C:\\a.wav", "D:\\music\\b.wav"}},
        {"an empty path", empty + a, {"", "C:\\a.wav"}},
        {"cut inside the second's path", a + b.substr(0, 7), {"C:\\a.wav"}},
        {"cut before the second's closing length", a + b.substr(0, b.size() - 1), {"C:\\a.wav"}},
        {"a length past the end", std::string("\xFF\xFF\xFF\x7F", 4) + "xxxxxxxx", {}},
        {"lengths that disagree", a.substr(0, a.size() - 4) + std::string("\x09\0\0\0", 4) + b, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFinishedRecord(c.bytes), c.paths) << c.what;
}

TEST(FoldFinishedTest, DropsEveryFinishedPathAndKeepsTheOrderOfTheRest) {
    const std::vector<SavedJob> snapshot = {JobAt("C:\\a.wav"), JobAt("C:\\b.wav"), JobAt("C:\\c.wav")};
    EXPECT_EQ(Paths(FoldFinished(snapshot, {"C:\\b.wav"})), (std::vector<std::string>{"C:\\a.wav", "C:\\c.wav"}));
    // The finished paths may come in any order and may name files the snapshot does not hold, such
    // as x.wav.
    EXPECT_EQ(Paths(FoldFinished(snapshot, {"C:\\c.wav", "C:\\x.wav", "C:\\a.wav"})),
              (std::vector<std::string>{"C:\\b.wav"}));
    EXPECT_EQ(Paths(FoldFinished(snapshot, {"c:\\A.WAV"})).size(), 3u) << "paths compare byte by byte";
}

TEST(FoldFinishedTest, AFinishedFileQueuedAgainLeavesTheRecordBeforeTheNextSnapshot) {
    const std::vector<std::string> finished = {"C:\\a.wav", "C:\\b.wav"};
    // b was finished, then queued again: the snapshot holds it, so the record must not.
    EXPECT_EQ(FinishedAfterSnapshot(finished, {JobAt("C:\\b.wav"), JobAt("C:\\c.wav")}),
              (std::vector<std::string>{"C:\\a.wav"}));
    EXPECT_EQ(FinishedAfterSnapshot(finished, {JobAt("C:\\c.wav")}), finished);
}

TEST(FoldFinishedTest, ATrackOfADiscImageIsFinishedAloneNotItsImage) {
    // Every track shares the image's path, so the path alone cannot tell the jobs apart. Filled
    // Pieces mark a track; the image queued whole has none.
    auto trackOf = [](int32_t number) {
        SavedJob job = JobAt("C:\\Disc\\Album.wav");
        job.track.Sheet = "C:\\Disc\\Album.cue";
        job.track.Number = number;
        job.track.Pieces = {{job.path, 0, 1000}};
        return job;
    };
    const std::vector<SavedJob> snapshot = {trackOf(1), trackOf(2), JobAt("C:\\Disc\\Album.wav")};
    // The record holds queue keys. For a track the key is made from path and track together; for a
    // whole file the plain path serves, as the later check with "Album.wav" shows.
    const std::vector<SavedJob> left = FoldFinished(snapshot, {QueueKeyOf(snapshot[0].path, snapshot[0].track)});
    // An assertion that ends the test, because the next lines index into left.
    ASSERT_EQ(left.size(), 2u) << "the image's other track and the image queued whole stay";
    EXPECT_EQ(left[0].track.Number, 2);
    EXPECT_TRUE(left[1].track.Pieces.empty());
    EXPECT_EQ(FoldFinished(snapshot, {"C:\\Disc\\Album.wav"}).size(), 2u)
        << "the whole image finished, its tracks stay";
    // A finished track queued again leaves the record; the image's other entries stay.
    EXPECT_EQ(FinishedAfterSnapshot({QueueKeyOf(snapshot[1].path, snapshot[1].track), "C:\\Disc\\Album.wav"},
                                    {trackOf(2)}),
              (std::vector<std::string>{"C:\\Disc\\Album.wav"}));
}

TEST(RestoreSourceTest, TheNewerOfTheTwoFilesHoldsTheQueue) {
    const struct {
        // recoveryNewer matters only when both files exist; with a single file, that file is the
        // source.
        bool jobList, recovery, recoveryNewer;
        RestoreSource source;
    } cases[] = {
        {false, false, false, RestoreSource::None},
        {true, false, false, RestoreSource::JobList},
        {false, true, false, RestoreSource::Recovery},
        {true, true, true, RestoreSource::Recovery},   // the program went on after a save
        {true, true, false, RestoreSource::JobList},   // ended between writing the list and removing the rest
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseRestoreSource(c.jobList, c.recovery, c.recoveryNewer), c.source)
            << c.jobList << c.recovery << c.recoveryNewer;
}

TEST(SaveScheduleTest, WritesAtOnceThenCoalescesChangesUntilTheGapHasPassed) {
    SaveSchedule schedule;
    EXPECT_FALSE(schedule.due(5000)) << "nothing changed";
    schedule.changed();
    EXPECT_TRUE(schedule.due(5000)) << "the first snapshot is written at once";
    schedule.saved(5000, 10);
    EXPECT_FALSE(schedule.due(5001));
    // Changes every 100 ms up to 6900 do not push the snapshot back: the gap runs from the last
    // save at 5000, not from the last change. Otherwise steady work on the queue could put off
    // saving for ever.
    for (uint32_t at = 5100; at < 7000; at += 100) {
        schedule.changed();
        EXPECT_FALSE(schedule.due(at)) << at;
    }
    EXPECT_TRUE(schedule.due(7000));
    schedule.saved(7000, 10);
    // saved() also clears the change mark, so time alone never makes a snapshot due.
    EXPECT_FALSE(schedule.due(20000)) << "nothing changed since";
}

TEST(SaveScheduleTest, TheGapGrowsWithTheCostOfASnapshotAndSurvivesTheTickWrap) {
    SaveSchedule schedule;
    // The start lies 4096 ms before the 32-bit tick count wraps, so 10000 ms later the count reads
    // 5904. Only the unsigned difference between now and the last save gives the true elapsed
    // time; comparing the two ticks directly would fail here.
    schedule.saved(0xFFFFF000u, 50);  // 50 ms: 10 s between snapshots
    EXPECT_EQ(schedule.gap(), 10000u);
    schedule.changed();
    EXPECT_FALSE(schedule.due(0xFFFFF000u + 9999u));
    EXPECT_TRUE(schedule.due(0xFFFFF000u + 10000u)) << "across the wrap of the tick count";
    schedule.saved(0, 1);
    // At the rate seen above, 200 times the cost, 1 ms would give a gap of 200 ms; the minimum
    // takes over.
    EXPECT_EQ(schedule.gap(), SaveSchedule::kMinGapMs);
}

}  // namespace
