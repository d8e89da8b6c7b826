// The hung-encoder watch with real encoders (the test encoder): one that
// stops writing and idles is ended after two minutes of the tick clock, one
// that stays busy without writing is left alone.

#include "tests/support/engine_fixture.h"

#include "engine/processor_time.h"
#include "programs/quillet/quillet_profile.h"

namespace engine_test {
namespace {

TEST_F(EngineTest, AnEncoderThatStopsWritingAndIdlesIsEndedAndItsJobQueuedWithOneMessage) {
    MainWindow& w = Open(QuilletProfile());
    Queue("hung.wav", 2);
    Queue("next.wav");
    SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
    w.Encode->click();
    const std::string mp3 = JobOf(0).Mp3.Path;
    ASSERT_TRUE(RunUntil([&] { return FileSize(mp3) > 0; }));
    const HANDLE process = w.Batch.pool().slot(0).Process.process();

    w.Timer->fire();  // the first tick starts the watch
    tick += 119000;
    w.Timer->fire();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "not yet";

    tick += 1000;
    w.Timer->fire();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("hung.wav"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("had not grown for two minutes"), std::string::npos);
    EXPECT_EQ(shown[0].title, "Error!");
    EXPECT_EQ(StatusOf(0), "Queued");
    EXPECT_EQ(StatusOf(1), "Queued") << "the batch does not go on by itself";
    EXPECT_FALSE(w.Timer->enabled());
    EXPECT_TRUE(w.Encode->enabled());
    EXPECT_FALSE(w.Batch.pool().slot(0).Process.started());
    EXPECT_TRUE(Exists(mp3)) << "the partial MP3 as after a stop with File delete off";
}

TEST_F(EngineTest, AnEncoderThatStaysBusyWithoutWritingIsNeverEnded) {
    MainWindow& w = Open(QuilletProfile());
    Queue("busy.wav", 2);
    SetEnvironmentVariableA("TEST_ENCODER_BUSY", "1");
    w.Encode->click();
    const std::string mp3 = JobOf(0).Mp3.Path;
    ASSERT_TRUE(RunUntil([&] { return FileSize(mp3) > 0; }));
    const DWORD id = w.Batch.pool().slot(0).Process.processId();
    const HANDLE process = w.Batch.pool().slot(0).Process.process();

    w.Timer->fire();
    const std::optional<uint64_t> before = ProcessorTimeOf(id);
    ASSERT_TRUE(before.has_value());
    // Real processor time has to pass: the figure that the watch reads.
    ASSERT_TRUE(RunUntil([&] {
        const std::optional<uint64_t> now = ProcessorTimeOf(id);
        return now && *now >= *before + StallRule::kIdleProcessor100ns + 2000000;
    }));
    tick += 120000;
    w.Timer->fire();
    tick += 60000;
    w.Timer->fire();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_NE(StatusOf(0).find("% completed"), std::string::npos) << StatusOf(0);
}

}  // namespace
}  // namespace engine_test
