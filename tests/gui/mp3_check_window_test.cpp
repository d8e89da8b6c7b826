// The check of each MP3 in the window: the row shows "Checking..." while the
// slot's decoder works (the window goes on), a stop in between loses no job,
// an MP3 that fails fails its job alone and Reset queues it again, and a real
// LAME batch gets its ReplayGain frames, and an album held back by a member
// still queued completes after a restart.

#include <gtest/gtest.h>

#include <map>

#include "programs/quillet/quillet_profile.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sources.h"

namespace engine_test {
namespace {

// Runs whole batches with the check of finished MP3s switched on and looks at jobs, slots and
// files at chosen moments. A moment is caught by holding the encoder on a file named in its
// environment, releasing it with touch and pausing before the check goes on; RunUntil and
// RunToIdle then drive the window to the next state. UserTexts reads back the ReplayGain frames of
// a written MP3, and the SharedCheck fixture brings two slots to the point where both checks wait
// in one checker.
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
    // The encoder has ended but its check has not been seen yet, so the pause catches the decoder
    // and not the encoder. Waiting on the handle above dispatches no window messages.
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
    // Two failures give one message with their number, not a message each.
    EXPECT_EQ(CountShown("2 jobs failed: their MP3 files did not pass the check."), 1);
    w.Encode->click();  // Reset
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_EQ(StatusOf(1), "Queued");
}

TEST_F(EngineTest, LamesMp3sPassTheCheckAndGetTheirReplayGainFrames) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    w.ChecksMp3 = true;
    // Mode 1 writes the values of each track; mode 2, used further down, adds those of the album.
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
        // The length of 22 is the 21 characters and the zero byte after them, which in the frame
        // divides the description from its value; without a length the string would end before the
        // zero.
        EXPECT_NE(bytes.find(std::string("REPLAYGAIN_TRACK_GAIN\0", 22)), std::string::npos);
        EXPECT_NE(bytes.find(std::string("REPLAYGAIN_TRACK_PEAK\0", 22)), std::string::npos);
        EXPECT_EQ(bytes.find("REPLAYGAIN_ALBUM"), std::string::npos) << "track values only";
        EXPECT_NE(bytes.substr(bytes.size() - 128, 3), "TAG") << "no ID3v1 tag of empty texts";
    }
    EXPECT_TRUE(shown.empty()) << shown.front().text;
}

// The texts of the TXXX frames in the ID3v2.3 tag at the file's start.
std::map<std::string, std::string> UserTexts(const std::string& path) {
    const std::string bytes = sources::ReadAll(path);
    std::map<std::string, std::string> texts;
    if (bytes.rfind("ID3\x03", 0) != 0) return texts;
    size_t end = 10;
    // The tag's size has 7 bits in each of its four bytes, so the shifts are 21, 14, 7 and 0: the
    // bytes 0, 0, 2, 1 give 2 x 128 + 1 = 257, and end becomes 267 with the 10 bytes of the
    // header.
    for (int i = 6; i < 10; ++i) end += static_cast<size_t>(static_cast<uint8_t>(bytes[static_cast<size_t>(i)])) << (7 * (9 - i));
    // Each frame has a 10-byte header, the first four bytes its name; a zero in place of the name
    // means that padding has begun.
    for (size_t at = 10; at + 10 <= end && bytes[at] != '\0';) {
        size_t size = 0;
        // Unlike the tag's size, a frame's size in version 2.3 uses all 8 bits of a byte: 0, 0, 1,
        // 2 is 258.
        for (size_t i = 4; i < 8; ++i) size = size << 8 | static_cast<uint8_t>(bytes[at + i]);
        const std::string body = bytes.substr(at + 10, size);
        if (bytes.compare(at, 4, "TXXX") == 0) {
            // Byte 0 is the text encoding, so the search begins at 1. For REPLAYGAIN_TRACK_GAIN
            // the zero is at 22: the key is the 21 bytes from 1, the value is what follows from 23
            // on.
            const size_t nul = body.find('\0', 1);
            texts[body.substr(1, nul - 1)] = body.substr(nul + 1);
        }
        at += 10 + size;
    }
    return texts;
}

TEST_F(EngineTest, AnAlbumHeldBackByAQueuedMemberCompletesAfterARestartWithTheMemberThatCompletedBefore) {
    const std::string list = temp.path("program.dat");
    const std::string first = temp.path("first.wav");
    const std::string second = temp.path("second.wav");
    // Tones this far apart differ in loudness to the ear, which gives the tracks different gains;
    // the last checks need that to tell the album's gain from either one.
    ASSERT_TRUE(audio_files::WriteWav(first, 3, 220));
    ASSERT_TRUE(audio_files::WriteWav(second, 3, 3000));
    auto tagAlbum = [&](int row) {
        TagGroup tag;
        tag.Present = true;
        tag.Artist = std::string("Band");
        tag.Album = std::string("Record");
        JobOf(row).Tag = tag;
    };
    {
        MainWindow& w = Open(QuilletProfile(), kLame);
        w.ChecksMp3 = true;
        w.ReplayGainMode = 2;
        w.DropFiles({first, second});
        tagAlbum(0);
        tagAlbum(1);
        // The second member's source is away: the batch ends before it, which stays queued.
        ASSERT_TRUE(MoveFileW(Widen(second).c_str(), Widen(second + ".away").c_str()));
        w.Encode->click();
        ASSERT_TRUE(RunToIdle());
        ASSERT_EQ(JobOf(0).State, JobState::Completed);
        ASSERT_EQ(JobOf(1).State, JobState::Queued);
        EXPECT_EQ(UserTexts(JobOf(0).Mp3.Path).count("REPLAYGAIN_ALBUM_GAIN"), 0u) << "held back";
        ASSERT_TRUE(MoveFileW(Widen(second + ".away").c_str(), Widen(second).c_str()));
        w.JobListFile = list;
        w.SaveListButton->setDown(true);
        w.SaveJobList();
        // The first window ends here, and the block ends the reference to it.
        window.reset();
    }
    const std::string firstMp3 = temp.path("first.mp3");
    // Read before the second batch, which is to add album values to this same file and leave its
    // track values alone.
    const std::map<std::string, std::string> before = UserTexts(firstMp3);
    ASSERT_EQ(before.count("REPLAYGAIN_TRACK_GAIN"), 1u);

    MainWindow& w = Open(QuilletProfile(), kLame);
    w.JobListFile = list;
    w.SaveListButton->setDown(true);
    w.RestoreJobList();
    ASSERT_EQ(w.Batch.count(), 1) << "the unfinished member alone comes back";
    w.ChecksMp3 = true;
    w.ReplayGainMode = 2;
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    ASSERT_EQ(JobOf(0).State, JobState::Completed) << StatusOf(0);
    const std::map<std::string, std::string> restored = UserTexts(JobOf(0).Mp3.Path);
    const std::map<std::string, std::string> earlier = UserTexts(firstMp3);
    ASSERT_EQ(restored.count("REPLAYGAIN_ALBUM_GAIN"), 1u);
    EXPECT_EQ(earlier.count("REPLAYGAIN_ALBUM_GAIN"), 1u) << "the member that completed before gets the album's values";
    EXPECT_EQ(earlier.at("REPLAYGAIN_ALBUM_GAIN"), restored.at("REPLAYGAIN_ALBUM_GAIN"));
    EXPECT_EQ(earlier.at("REPLAYGAIN_ALBUM_PEAK"), restored.at("REPLAYGAIN_ALBUM_PEAK"));
    EXPECT_EQ(earlier.at("REPLAYGAIN_TRACK_GAIN"), before.at("REPLAYGAIN_TRACK_GAIN")) << "its own values stay";
    // Both tracks count: the album's gain is neither track's.
    EXPECT_NE(restored.at("REPLAYGAIN_ALBUM_GAIN"), restored.at("REPLAYGAIN_TRACK_GAIN"));
    EXPECT_NE(restored.at("REPLAYGAIN_ALBUM_GAIN"), earlier.at("REPLAYGAIN_TRACK_GAIN"));
}

// ---- the checker that slots share for sources that need no decoding ----

class SharedCheck : public EngineTest {
protected:
    void TearDown() override {
        SetEnvironmentVariableA("TEST_ENCODER_MP3S", nullptr);
        EngineTest::TearDown();
    }
    // Two slots whose encoders have written real MP3s (LAME's, of the two
    // WAV sources) and ended; their checks wait in the shared checker, held
    // by a pause.
    MainWindow& TwoHeldChecks() {
        MainWindow& w = Open(QuilletProfile());
        w.ChecksMp3 = true;
        w.ParallelJobs = 2;
        const std::string real = temp.path("real");
        CreateDirectoryW(Widen(real).c_str(), nullptr);
        for (const char* name : {"a", "b"}) {
            const std::string wav = temp.path(std::string(name) + ".wav");
            // EXPECT and not ASSERT in this function: a failed ASSERT returns without a value,
            // which a function returning a reference cannot do.
            EXPECT_TRUE(audio_files::WriteWav(wav, 1, 440));
            EXPECT_EQ(sources::RunAndWait("\"" + kLame + "\" --quiet \"" + wav + "\" \"" + real + "\\" + name +
                                          ".mp3\""),
                      0);
            w.DropFiles({wav});
        }
        // The test encoder takes its MP3s from here, so they can pass the check like LAME's own
        // while the encoder can still be held and released.
        SetEnvironmentVariableA("TEST_ENCODER_MP3S", real.c_str());
        SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", temp.path("go").c_str());
        w.Encode->click();
        EXPECT_TRUE(RunUntil([&] { return FileSize(JobOf(0).Mp3.Path) > 0 && FileSize(JobOf(1).Mp3.Path) > 0; }));
        // Both handles are taken before the release; the wait below asks for the end of both, so
        // that the pause finds no encoding left to hold.
        const HANDLE encoders[] = {w.Batch.pool().slot(0).Process.process(), w.Batch.pool().slot(1).Process.process()};
        temp.touch("go");
        EXPECT_EQ(WaitForMultipleObjects(2, encoders, TRUE, 10000), WAIT_OBJECT_0);
        w.Pause->click();
        EXPECT_TRUE(RunUntil([&] { return JobOf(0).Checking && JobOf(1).Checking; }));
        EXPECT_TRUE(w.Batch.pool().sharedChecker().awaiting());
        for (int slot : {0, 1}) EXPECT_FALSE(w.Batch.pool().slot(slot).Decoder.started()) << "one checker for both";
        return w;
    }
};

TEST_F(SharedCheck, ACheckerThatEndsDuringTwoChecksFailsNeitherMp3AndTheirChecksAreDoneAgain) {
    MainWindow& w = TwoHeldChecks();
    const HANDLE checker = w.Batch.pool().sharedChecker().process();
    ASSERT_NE(checker, nullptr);
    // The checker ends with both requests unanswered. That says nothing about the MP3s, so after
    // Resume the checks have to be made again and both jobs complete.
    TerminateProcess(checker, 1);
    w.Pause->click();  // Resume
    ASSERT_TRUE(RunToIdle());
    for (int row : {0, 1}) EXPECT_EQ(JobOf(row).State, JobState::Completed) << StatusOf(row);
    EXPECT_EQ(w.Batch.failedCount(), 0);
    EXPECT_TRUE(shown.empty()) << shown.front().text;
}

TEST_F(SharedCheck, AStopOfOneSlotDuringItsCheckLeavesTheOtherSlotsCheckToTheSameChecker) {
    MainWindow& w = TwoHeldChecks();
    HANDLE checker = nullptr;
    // A handle of the test's own, with the right to wait and no more: it stays valid whatever the
    // pool does with its handle, and the test closes it at the end.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), w.Batch.pool().sharedChecker().process(), GetCurrentProcess(),
                                &checker, SYNCHRONIZE, FALSE, 0));
    // The hung-encoder watch's way of ending a slot's job.
    w.Batch.pool().abandon(w.Batch.pool().slot(0));
    w.Batch.pool().collectEnded();
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_EQ(WaitForSingleObject(checker, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the checker goes on";
    EXPECT_TRUE(w.Batch.pool().sharedChecker().awaiting()) << "the other check is still its";
    EXPECT_TRUE(JobOf(1).Checking);
    w.Pause->click();  // Resume
    ASSERT_TRUE(RunToIdle());
    // The abandoned job is not taken up again by this batch; it is still queued when the batch is
    // over.
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_EQ(JobOf(1).State, JobState::Completed) << StatusOf(1);
    EXPECT_EQ(w.Batch.failedCount(), 0);
    EXPECT_EQ(WaitForSingleObject(checker, 10000), static_cast<DWORD>(WAIT_OBJECT_0)) << "ended with the batch";
    CloseHandle(checker);
}

}  // namespace
}  // namespace engine_test
