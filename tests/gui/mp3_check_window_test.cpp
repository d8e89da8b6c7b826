// The check of each MP3 in the window: the row shows "Checking..." while the
// slot's decoder works (the window goes on), a stop in between loses no job,
// an MP3 that fails fails its job alone and Reset queues it again, and a real
// LAME batch gets its ReplayGain frames.

#include <gtest/gtest.h>

#include "programs/quillet/quillet_profile.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sources.h"

namespace engine_test {
namespace {

TEST_F(EngineTest, TheRowShowsTheCheckAndAStopDuringItLosesNoJob) {
    MainWindow& w = Open(QuilletProfile());
    w.ChecksMp3 = true;
    const std::string go = temp.path("go");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", go.c_str());
    Queue("a.wav", 2);
    w.Encode->click();
    const std::string mp3 = JobOf(0).Mp3.Path;
    ASSERT_TRUE(RunUntil([&] { return FileSize(mp3) > 0; }));

    // The encoder ends; a pause then holds the decoder that checks its MP3.
    const HANDLE encoder = w.Batch.pool().slot(0).Process.process();
    temp.touch("go");
    ASSERT_EQ(WaitForSingleObject(encoder, 10000), WAIT_OBJECT_0);
    w.Pause->click();
    ASSERT_TRUE(RunUntil([&] { return JobOf(0).Checking; }));
    EXPECT_EQ(StatusOf(0), "Checking...");
    EXPECT_EQ(JobOf(0).State, JobState::Running);
    EXPECT_TRUE(w.Batch.running());
    EXPECT_TRUE(w.Batch.pool().slot(0).Decoder.hasJob()) << "the check is the slot's decoder's";

    answer = [](const std::string&) { return IDYES; };
    w.Stop->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(StatusOf(0), "Queued") << "not completed, not failed";
    EXPECT_FALSE(JobOf(0).Checking);
    EXPECT_EQ(w.Batch.failedCount(), 0);
}

TEST_F(EngineTest, AnMp3ThatFailsItsCheckFailsAloneAndResetQueuesItAgain) {
    // The test encoder writes zeros where an MP3 belongs.
    MainWindow& w = Open(QuilletProfile());
    w.ChecksMp3 = true;
    Queue("one.wav");
    Queue("two.wav");
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    for (int row : {0, 1}) {
        EXPECT_EQ(StatusOf(row), "Failed: MP3 damaged") << row;
        EXPECT_FALSE(Exists(JobOf(row).Mp3.Path)) << row << ": its MP3 is removed";
    }
    EXPECT_EQ(CountShown("2 jobs failed: their MP3 files did not pass the check."), 1);
    w.Encode->click();  // Reset
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_EQ(StatusOf(1), "Queued");
}

TEST_F(EngineTest, LamesMp3sPassTheCheckAndGetTheirReplayGainFrames) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    w.ChecksMp3 = true;
    w.ReplayGainMode = 1;
    w.ParallelJobs = 2;
    for (const char* name : {"tone.wav", "other.wav"}) {
        const std::string path = temp.path(name);
        ASSERT_TRUE(audio_files::WriteWav(path, 3, 440));
        w.DropFiles({path});
    }
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    for (int row : {0, 1}) {
        EXPECT_EQ(JobOf(row).State, JobState::Completed) << StatusOf(row);
        const std::string bytes = sources::ReadAll(JobOf(row).Mp3.Path);
        EXPECT_EQ(bytes.rfind("ID3\x03", 0), 0u) << "an ID3v2.3 tag for a job without a tag";
        EXPECT_NE(bytes.find(std::string("REPLAYGAIN_TRACK_GAIN\0", 22)), std::string::npos);
        EXPECT_NE(bytes.find(std::string("REPLAYGAIN_TRACK_PEAK\0", 22)), std::string::npos);
        EXPECT_EQ(bytes.find("REPLAYGAIN_ALBUM"), std::string::npos) << "track values only";
        EXPECT_NE(bytes.substr(bytes.size() - 128, 3), "TAG") << "no ID3v1 tag of empty texts";
    }
    EXPECT_TRUE(shown.empty()) << shown.front().text;
}

}  // namespace
}  // namespace engine_test
