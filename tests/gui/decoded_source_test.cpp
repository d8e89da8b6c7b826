// Compressed sources in the window: a source that breaks while it is decoded
// fails its own row with the reason, the batch goes on and its end says how
// many jobs failed; with "Damaged sources" a cut MP3 completes with where it
// broke, counted apart at the end; Pause, Stop and the hung-encoder watch take
// the decoder with its encoder.

#include "tests/support/engine_fixture.h"

#include "programs/quillet/quillet_profile.h"
#include "tests/support/sources.h"

namespace engine_test {
namespace {

TEST_F(EngineTest, ABrokenSourceFailsItsOwnRowAndTheBatchEndSaysHowManyFailed) {
    MainWindow& w = Open(QuilletProfile());
    sources::WriteBytes(temp.path("broken.flac"), sources::BrokenFlac());
    w.DropFiles({temp.path("broken.flac")});
    Queue("fine.wav");
    ASSERT_EQ(w.Queue->count(), 2);
    EXPECT_TRUE(JobOf(0).Wave.Decoded);
    EXPECT_TRUE(shown.empty()) << "its header is readable: it is queued";

    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(StatusOf(0).rfind("Failed: source ", 0), 0u) << StatusOf(0);
    EXPECT_EQ(JobOf(0).State, JobState::Failed);
    EXPECT_EQ(StatusOf(1).rfind("Completed", 0), 0u) << "the batch went on: " << StatusOf(1);
    EXPECT_FALSE(Exists(temp.path("broken.mp3"))) << "no partial MP3";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "1 job failed: its source could not be decoded.");
    EXPECT_EQ(shown[0].title, "Warning");

    // Reset queues the failed job again.
    w.Encode->click();
    EXPECT_EQ(StatusOf(0), "Queued");
}

TEST_F(EngineTest, WithDamagedSourcesOnACutMp3CompletesSayingWhereItBrokeAndTheEndCountsItApart) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    ASSERT_TRUE(audio_files::WriteWav(temp.path("tone.wav"), 6.0, 440));
    ASSERT_EQ(sources::RunAndWait("\"" + kLame + "\" --quiet \"" + temp.path("tone.wav") + "\" \"" +
                                  temp.path("whole.mp3") + "\""), 0);
    // A download that stopped: its LAME tag promises the whole, the file holds half.
    const std::string whole = sources::ReadAll(temp.path("whole.mp3"));
    sources::WriteBytes(temp.path("cut.mp3"), whole.substr(0, whole.size() / 2));
    sources::WriteBytes(temp.path("broken.flac"), sources::BrokenFlac());
    w.DropFiles({temp.path("cut.mp3"), temp.path("broken.flac")});
    ASSERT_EQ(w.Queue->count(), 2);

    // As stored by default, the cut MP3 fails as ever.
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(StatusOf(0), "Failed: source ends early");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "2 jobs failed: their sources could not be decoded.");
    w.Encode->click();  // Reset

    // Encoded as far as it plays: about three seconds; a damaged FLAC still fails.
    shown.clear();
    w.SalvagesDamaged = true;
    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(StatusOf(0).rfind("Completed (source cut at 0:0", 0), 0u) << StatusOf(0);
    EXPECT_EQ(JobOf(0).State, JobState::Completed);
    EXPECT_GT(FileSize(JobOf(0).Mp3.Path), 0);
    EXPECT_EQ(StatusOf(1).rfind("Failed: source ", 0), 0u) << StatusOf(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "1 job failed: its source could not be decoded.\r"
                             "1 job completed from a damaged source: its MP3 holds what plays of it.");
    w.Encode->click();  // Reset: the row is queued again, its cut forgotten
    EXPECT_EQ(StatusOf(0), "Queued");
}

TEST_F(EngineTest, ADecoderAndItsEncoderFoundHungAreBothEnded) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    ASSERT_TRUE(audio_files::WriteWav(temp.path("tone.wav"), 3.0, 440));
    ASSERT_EQ(sources::RunAndWait("\"" + kLame + "\" --quiet \"" + temp.path("tone.wav") + "\" \"" + temp.path("song.mp3") + "\""), 0);
    w.DropFiles({temp.path("song.mp3")});
    ASSERT_EQ(w.Queue->count(), 1);
    w.Encode->click();
    TNowEncoding& slot = w.Batch.pool().slot(0);
    ASSERT_TRUE(slot.Decoder.started());
    ASSERT_TRUE(slot.Process.started());
    // Both held where they are: neither works nor writes any more.
    slot.Decoder.suspend();
    slot.Process.suspend();
    const HANDLE decoder = slot.Decoder.process();
    HANDLE kept = nullptr;
    DuplicateHandle(GetCurrentProcess(), decoder, GetCurrentProcess(), &kept, SYNCHRONIZE, FALSE, 0);

    w.Timer->fire();
    tick += 120000;
    w.Timer->fire();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("song.mp3"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("had not grown for two minutes"), std::string::npos);
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_EQ(WaitForSingleObject(kept, 10000), static_cast<DWORD>(WAIT_OBJECT_0)) << "the decoder is ended too";
    CloseHandle(kept);
    EXPECT_FALSE(slot.Decoder.started());
    EXPECT_TRUE(Exists(temp.path("song.mp3"))) << "the source is untouched";
}

// The suspend count of a process's main thread, read by suspending it once more.
DWORD SuspendCount(const EncoderProcess& process) {
    const DWORD count = SuspendThread(process.thread());
    ResumeThread(process.thread());
    return count;
}

TEST_F(EngineTest, PauseHoldsTheDecoderWithItsEncoderAndStopEndsBoth) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    ASSERT_TRUE(audio_files::WriteWav(temp.path("long.wav"), 20.0, 440));
    ASSERT_EQ(sources::RunAndWait("\"" + kLame + "\" --quiet \"" + temp.path("long.wav") + "\" \"" + temp.path("long.mp3") + "\""), 0);
    w.DropFiles({temp.path("long.mp3")});
    w.Encode->click();
    TNowEncoding& slot = w.Batch.pool().slot(0);
    ASSERT_TRUE(slot.Decoder.started());
    w.Pause->click();
    EXPECT_EQ(SuspendCount(slot.Decoder), 1u);
    EXPECT_EQ(SuspendCount(slot.Process), 1u);
    w.Pause->click();
    EXPECT_EQ(SuspendCount(slot.Decoder), 0u);
    EXPECT_EQ(SuspendCount(slot.Process), 0u);
    // Stopped while paused, so that the job cannot end by itself first.
    w.Pause->click();

    HANDLE decoder = nullptr;
    DuplicateHandle(GetCurrentProcess(), slot.Decoder.process(), GetCurrentProcess(), &decoder, SYNCHRONIZE,
                    FALSE, 0);
    answer = [](const std::string&) { return IDYES; };
    w.Stop->click();
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(WaitForSingleObject(decoder, 10000), static_cast<DWORD>(WAIT_OBJECT_0)) << "the decoder is ended too";
    CloseHandle(decoder);
    EXPECT_EQ(StatusOf(0), "Queued");
}

}  // namespace
}  // namespace engine_test
