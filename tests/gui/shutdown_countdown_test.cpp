// The end of a batch with "Shutdown" on: the countdown window, its two
// buttons, a refused request. The requests go to the test's seam.

#include "tests/support/engine_fixture.h"

#include "programs/fendrel/fendrel_profile.h"

namespace engine_test {
namespace {

// The tests advance `tick` and fire the timer themselves, so a countdown of thirty seconds passes
// without real waiting.
class ShutdownTest : public EngineTest {
protected:
    // A shown window whose batch of one job has just ended with "Shutdown" on.
    MainWindow& EndABatch(const std::string& source = "s.wav") {
        MainWindow& w = Open(FendrelProfile());
        w.show();
        // Set before the batch starts, so that it is already on when the last job ends.
        w.ShutDown->setDown(true);
        Queue(source);
        w.Encode->click();
        // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns a reference.
        EXPECT_TRUE(RunToIdle());
        return w;
    }
    std::string Text() const { return window->Countdown->Message->caption(); }
};

TEST_F(ShutdownTest, TheCountdownRunsThirtySecondsOfTheTickClockBeforeTheRequest) {
    MainWindow& w = EndABatch();
    // An assertion that stops the test, since everything after it goes through the Countdown
    // pointer.
    ASSERT_TRUE(w.Countdown && w.Countdown->counting());
    EXPECT_TRUE(IsWindowVisible(w.Countdown->handle()));
    EXPECT_FALSE(IsWindowEnabled(w.handle())) << "the main window waits for the answer";
    EXPECT_EQ(w.Encode->caption(), "Reset");
    EXPECT_EQ(Text(), "The computer shuts down in 30 s");
    EXPECT_EQ(w.Countdown->ShutDownNow->caption(), "Shut down now");
    EXPECT_EQ(w.Countdown->CancelButton->caption(), "Cancel");

    tick += 3000;
    w.Countdown->CountdownTimer->fire();
    EXPECT_EQ(Text(), "The computer shuts down in 27 s");
    // 3000 + 26999 = 29999 ms have passed. The one millisecond left is rounded up to 1 s, and no
    // request may have been made yet.
    tick += 26999;
    w.Countdown->CountdownTimer->fire();
    EXPECT_EQ(Text(), "The computer shuts down in 1 s");
    EXPECT_EQ(shutdowns, 0);
    // Exactly 30000 ms: the next timer call makes the request, hides the countdown and enables the
    // main window again.
    tick += 1;
    w.Countdown->CountdownTimer->fire();
    EXPECT_EQ(shutdowns, 1);
    EXPECT_FALSE(w.Countdown->counting());
    EXPECT_FALSE(IsWindowVisible(w.Countdown->handle()));
    EXPECT_TRUE(IsWindowEnabled(w.handle()));
    // A timer call that arrives after the end must not ask a second time.
    w.Countdown->CountdownTimer->fire();
    EXPECT_EQ(shutdowns, 1) << "one request only";
    EXPECT_TRUE(shown.empty());
}

TEST_F(ShutdownTest, CancelLeavesTheProgramIdleAndShutDownNowAsksAtOnce) {
    {
        MainWindow& w = EndABatch();
        tick += 10000;
        w.Countdown->CancelButton->click();
        // 70 seconds in all, well past the deadline, so a countdown that Cancel had not stopped
        // would make its request on this timer call.
        tick += 60000;
        w.Countdown->CountdownTimer->fire();
        EXPECT_EQ(shutdowns, 0);
        EXPECT_FALSE(IsWindowVisible(w.Countdown->handle()));
        EXPECT_TRUE(IsWindowEnabled(w.handle()));
        EXPECT_EQ(w.Encode->caption(), "Reset");
        EXPECT_TRUE(w.Encode->enabled());
        // Destroys the first window, so `w` is invalid from here on; the block's end takes it out
        // of reach before the second batch opens a new one.
        window.reset();
    }
    {
        MainWindow& w = EndABatch("t.wav");
        tick += 2000;
        // Only 2 of the 30 seconds have passed, so the request can come only from the button.
        w.Countdown->ShutDownNow->click();
        EXPECT_EQ(shutdowns, 1);
        EXPECT_TRUE(shown.empty());
    }
}

TEST_F(ShutdownTest, ARefusedRequestIsToldToTheUser) {
    // Replaces the request with one that is counted but answers false, which stands for Windows
    // refusing.
    SystemSeams().requestShutdown = [this] {
        ++shutdowns;
        return false;
    };
    MainWindow& w = EndABatch();
    w.Countdown->ShutDownNow->click();
    EXPECT_EQ(shutdowns, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Windows refused to shut down the computer.");
    EXPECT_EQ(shown[0].title, "Warning");
    EXPECT_EQ(w.Encode->caption(), "Reset");
}

// Seconds left are rounded up: after 1 ms, 29999 ms remain and still read 30 s, and after 29999 ms
// the last one reads 1 s. Past the deadline the result stays at 0, as 90000 ms shows, rather than
// wrapping round as an unsigned subtraction would.
TEST(CountdownTextTest, CountsWholeSecondsDownFromThirty) {
    const struct {
        uint32_t elapsedMs;
        const char* text;
    } cases[] = {{0, "The computer shuts down in 30 s"},    {1, "The computer shuts down in 30 s"},
                 {1000, "The computer shuts down in 29 s"}, {3000, "The computer shuts down in 27 s"},
                 {29999, "The computer shuts down in 1 s"}, {30000, "The computer shuts down in 0 s"},
                 {90000, "The computer shuts down in 0 s"}};
    for (const auto& c : cases) EXPECT_EQ(CountdownText(CountdownSecondsLeft(c.elapsedMs)), c.text) << c.elapsedMs;
}

}  // namespace
}  // namespace engine_test
