// The engine with two encoders at once (the test encoder): rows running side
// by side, a halt in one, Stop, Close and Pause with both running, the batch's
// end.

#include "programs/quillet/quillet_profile.h"
#include "settings/registry.h"
#include "tests/support/engine_fixture.h"

namespace engine_test {
namespace {

// Adds to the base fixture what a second running encoder needs: a window that runs two jobs, a
// wait until both have written output, a look at a paused thread, and an end for the processes in
// the later slots.
class ParallelEngineTest : public EngineTest {
protected:
    // Ends the later slots while the window still exists, because they are reached through it. A
    // test that has already reset its window has no slots left to end here, hence the null check.
    void TearDown() override {
        // The first slot is the base fixture's; the others are ended here.
        if (window)
            for (int index = 1; index < EncoderPool::kMaxSlots; ++index) {
                TNowEncoding& slot = window->Batch.pool().slot(index);
                if (!slot.Process.started()) continue;
                slot.Process.terminate(kStoppedByUser);
                // The wait is bounded at 5 s, so a process that does not go away cannot hang the
                // whole test run.
                WaitForSingleObject(slot.Process.process(), 5000);
                ui::Application::instance().unwatch(slot.Process.process());
            }
        // The environment belongs to the whole test process, so a value left behind would reach
        // the encoders of later tests. A null value deletes the variable.
        SetEnvironmentVariableA("TEST_ENCODER_EXIT_IF", nullptr);
        EngineTest::TearDown();
    }

    // The number of jobs is set before Encode is clicked, so the first click already fills both
    // slots.
    MainWindow& OpenWithTwoSlots() {
        MainWindow& w = Open(QuilletProfile());
        w.ParallelJobs = 2;
        return w;
    }

    // Bytes in both MP3s show that both encoders are really running, not just launched. It looks
    // at rows 0 and 1, so those must be the running ones.
    bool BothWriting() {
        return RunUntil([this] { return FileSize(JobOf(0).Mp3.Path) > 0 && FileSize(JobOf(1).Mp3.Path) > 0; });
    }

    // The previous suspend count of a running job's main thread (1 while paused), leaving it as it was.
    DWORD SuspendCount(int slot) {
        // SuspendThread returns the count from before its own call and ResumeThread takes that one
        // back: a running thread goes 0, 1, 0 and gives 0, a paused one goes 1, 2, 1 and gives 1.
        // A failed call gives 0xFFFFFFFF, which matches neither.
        const HANDLE thread = window->Batch.pool().slot(slot).Process.thread();
        const DWORD previous = SuspendThread(thread);
        ResumeThread(thread);
        return previous;
    }
};

TEST_F(ParallelEngineTest, TwoRowsRunAtOnceEachWithItsOwnProgress) {
    MainWindow& w = OpenWithTwoSlots();
    Queue("long.wav", 2);
    Queue("short.wav", 1);
    Queue("third.wav");
    // Nothing exists at this path yet. The encoders stop part of the way through their output
    // until a file appears there.
    const std::string release = temp.path("release");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    SetEnvironmentVariableA("TEST_ENCODER_STEPS", "2");
    w.Encode->click();
    EXPECT_EQ(StatusOf(0), "Preparing...");
    EXPECT_EQ(StatusOf(1), "Preparing...");
    EXPECT_EQ(StatusOf(2), "Queued");
    ASSERT_TRUE(BothWriting());

    // The engine's clock is the fixture's tick, so exactly 10 s pass here however long the test
    // really takes.
    tick += 10000;
    w.Timer->fire();
    for (int row = 0; row < 2; ++row) {
        const std::string status = StatusOf(row);
        EXPECT_TRUE(status == "49% completed" || status == "50% completed") << row << ": " << status;
        EXPECT_GE(w.Queue->image(row), 1) << row;
        EXPECT_TRUE(JobOf(row).Started) << row;
    }
    // The first source was queued with length 2 and the second with 1, so at the same percentage
    // the first has more bytes done. Equal figures would mean a shared counter.
    EXPECT_GT(JobOf(0).Wave.DoneBytes, JobOf(1).Wave.DoneBytes) << "each job counts its own file";
    EXPECT_EQ(w.AllBar1->text(0), "001") << "the oldest running job";
    EXPECT_EQ(w.AllBar3->text(1), "00:00:10") << "the overlap counts once in the batch clock";

    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(StatusOf(0), "Completed in 00:00:10");
    EXPECT_EQ(StatusOf(1), "Completed in 00:00:10");
    EXPECT_EQ(StatusOf(2), "Completed in 00:00:00") << "started when a slot came free";
    EXPECT_EQ(w.Encode->caption(), "Reset");
    EXPECT_TRUE(shown.empty());
}

// Two jobs that ran side by side for 10 s each hold half of the batch's 10 s
// each: removing both takes the 10 s off the clock, not 20 s.
TEST_F(ParallelEngineTest, RemovedJobsThatRanTogetherTakeOnlyTheirShareOfTheBatchClock) {
    MainWindow& w = OpenWithTwoSlots();
    Queue("one.wav");
    Queue("two.wav");
    Queue("later.wav");
    const std::string release = temp.path("release");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    w.Encode->click();
    ASSERT_TRUE(BothWriting());
    tick += 10000;
    w.Timer->fire();
    // "later.wav" waits for a release that never comes: one job still runs.
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", temp.path("never").c_str());
    // The order matters: a child process gets its environment when it is created. The two running
    // encoders still wait for the old path, while the third, launched once this file frees a slot,
    // takes over the new one.
    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(
        RunUntil([&] { return JobOf(0).State == JobState::Completed && JobOf(1).State == JobState::Completed; }));
    ASSERT_EQ(StatusOf(0), "Completed in 00:00:10");
    ASSERT_EQ(StatusOf(1), "Completed in 00:00:10");
    tick += 2000;
    w.Timer->fire();
    // 10 s with both jobs running, then 2 s with "later.wav" alone.
    EXPECT_EQ(w.AllBar3->text(1), "00:00:12");

    // Each removed job takes its 5 s share away: 12 - 5 - 5 leaves 2 s, and the next second makes
    // 3. Taking the full 10 s for each would give 12 - 20, below zero.
    w.RemoveCompleted->click();
    tick += 1000;
    w.Timer->fire();
    EXPECT_EQ(w.AllBar3->text(1), "00:00:03") << "the 10 s the two ran together left the clock once";
}

TEST_F(ParallelEngineTest, TheBatchEndsWithResetOnlyAfterItsLastJob) {
    MainWindow& w = OpenWithTwoSlots();
    Queue("quick.wav");
    Queue("slow.wav");
    Queue("next.wav");
    const std::string release = temp.path("release");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    SetEnvironmentVariableA("TEST_ENCODER_EXIT_IF", "quick.wav");  // ends at once, with 0
    w.Encode->click();
    // Only the first row can end by now: the other encoders are held by the release file, so the
    // batch is seen with one job done and two running.
    ASSERT_TRUE(RunUntil([&] { return StatusOf(0) == "Completed in 00:00:00"; }));
    EXPECT_EQ(StatusOf(1), "Preparing...") << "runs on";
    EXPECT_EQ(StatusOf(2), "Preparing...") << "takes the free slot";
    EXPECT_EQ(w.Encode->caption(), "Encode");
    EXPECT_FALSE(w.Encode->enabled());
    EXPECT_TRUE(w.Timer->enabled());

    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(StatusOf(1), "Completed in 00:00:00");
    EXPECT_EQ(StatusOf(2), "Completed in 00:00:00");
    EXPECT_EQ(w.Encode->caption(), "Reset");
    EXPECT_TRUE(w.Encode->enabled());
    EXPECT_FALSE(w.Stop->enabled());
}

TEST_F(ParallelEngineTest, AHaltInOneJobShowsOneMessageAndLetsTheOtherComplete) {
    MainWindow& w = OpenWithTwoSlots();
    Queue("halts.wav");
    Queue("goes.wav");
    Queue("waits.wav");
    const std::string release = temp.path("release");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    SetEnvironmentVariableA("TEST_ENCODER_EXIT", "-1");
    // Limits the exit code to the run that encodes this file. The other encoder ends normally once
    // it is released.
    SetEnvironmentVariableA("TEST_ENCODER_EXIT_IF", "halts.wav");
    w.Encode->click();
    ASSERT_TRUE(RunUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown[0].text, "Lame halts!");
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_EQ(StatusOf(1), "Preparing...") << "runs on";
    // A slot is free at this point, as it is after a normal end, but the halt keeps the engine
    // from filling it.
    EXPECT_EQ(StatusOf(2), "Queued") << "no new job after a halt";
    EXPECT_FALSE(w.Encode->enabled());

    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(StatusOf(1), "Completed in 00:00:00");
    EXPECT_EQ(StatusOf(2), "Queued");
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(w.Encode->enabled());
    EXPECT_EQ(w.Encode->caption(), "Encode") << "the batch did not complete";
}

TEST_F(ParallelEngineTest, StopAndCloseLeaveBothJobsQueuedAndTheJobListHoldsEachOnce) {
    // The source names differ between the passes, so no file left by the first can bring an
    // overwrite question into the second and upset the count of messages.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "Close" : "Stop");
        shown.clear();
        MainWindow& w = OpenWithTwoSlots();
        const std::string list = temp.path(close ? "close.dat" : "stop.dat");
        w.JobListFile = list;
        w.SaveListButton->setDown(true);
        w.DeleteFileButton->setDown(true);
        Queue(close ? "c1.wav" : "s1.wav", 2);
        Queue(close ? "c2.wav" : "s2.wav", 2);
        // These encoders do not end by themselves, so only Stop or Close can end them.
        SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
        w.Encode->click();
        ASSERT_TRUE(BothWriting());
        // Copied while the jobs run, so the later check on the files does not depend on what
        // queuing the jobs again does to their paths.
        const std::string mp3s[] = {JobOf(0).Mp3.Path, JobOf(1).Mp3.Path};

        answer = [](const std::string&) { return IDYES; };
        // Close must have ended both jobs by the time the query returns, as nothing is pumped
        // afterwards. Stop only begins the end, so it needs RunToIdle, and the list is then stored
        // by an explicit call.
        if (close) {
            bool canClose = false;
            w.FormCloseQuery(canClose);
            EXPECT_TRUE(canClose);
        } else {
            w.Stop->click();
            ASSERT_TRUE(RunToIdle());
            w.StoreSettings(MainWindow::StoreMode::SaveAll);
        }
        EXPECT_EQ(shown.size(), 1u) << "one question for both";
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(StatusOf(row), "Queued") << row;
            EXPECT_FALSE(JobOf(row).Started) << row;
            EXPECT_FALSE(Exists(mp3s[row])) << "File delete, for each job";
        }
        EXPECT_FALSE(w.Timer->enabled());
        EXPECT_EQ(w.Stop->caption(), "Stop");
        SetEnvironmentVariableA("TEST_ENCODER_HANG", nullptr);
        window.reset();

        // A new window reads the stored list back. The file name has to be set before FormCreate,
        // which loads it.
        MainWindow next(QuilletProfile());
        next.JobListFile = list;
        next.FormCreate();
        ASSERT_EQ(next.Queue->count(), 2);
        // A count of two would also fit one job stored twice; the differing paths rule that out.
        EXPECT_NE(next.Batch.job(0).Wave.Path, next.Batch.job(1).Wave.Path);
        // Removes the stored settings, so that they do not carry over into the next window opened
        // with this profile.
        registry::DeleteSection(QuilletProfile().registrySection);
    }
}

TEST_F(ParallelEngineTest, PauseHoldsBothEncodersAndResumesThemTogether) {
    MainWindow& w = OpenWithTwoSlots();
    Queue("p1.wav");
    Queue("p2.wav");
    const std::string release = temp.path("release");
    SetEnvironmentVariableA("TEST_ENCODER_WAIT_FOR", release.c_str());
    w.Encode->click();
    ASSERT_TRUE(BothWriting());
    // Kept as plain numbers, because the pause changes the slots' own values.
    const uint32_t started[] = {w.Batch.pool().slot(0).StartTick, w.Batch.pool().slot(1).StartTick};

    w.Pause->click();
    EXPECT_EQ(SuspendCount(0), 1u);
    EXPECT_EQ(SuspendCount(1), 1u);
    tick += 30000;
    w.Pause->click();
    EXPECT_EQ(SuspendCount(0), 0u);
    EXPECT_EQ(SuspendCount(1), 0u);
    // Elapsed time is the tick less the start. Moving the start on by the 30 s pause leaves it at
    // zero, which is why both jobs complete in 00:00:00 below.
    EXPECT_EQ(w.Batch.pool().slot(0).StartTick, started[0] + 30000);
    EXPECT_EQ(w.Batch.pool().slot(1).StartTick, started[1] + 30000);

    audio_files::WriteWav(release, 0.01);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(StatusOf(0), "Completed in 00:00:00");
    EXPECT_EQ(StatusOf(1), "Completed in 00:00:00");
}

}  // namespace
}  // namespace engine_test
