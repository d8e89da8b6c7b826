// The LAME that ships beside quillet stays for the batch: one process per
// slot encodes job after job. Its MP3s are those of a LAME started for each
// job, byte for byte, and a job that fails or breaks it fails alone.

#include "tests/support/engine_fixture.h"

#include <set>

#include "programs/quillet/quillet_profile.h"
#include "tests/support/sources.h"
#include "utils/paths.h"

namespace engine_test {
namespace {

// A copy of the shipped LAME elsewhere: quillet starts it once per job.
std::string OneShotLame(TempFolder& temp) {
    const std::string copy = temp.path("elsewhere\\lame.exe");
    CreateDirectoryW(Widen(temp.path("elsewhere")).c_str(), nullptr);
    EXPECT_TRUE(CopyFileW(Widen(kLame).c_str(), Widen(copy).c_str(), FALSE));
    return copy;
}

class ServeTest : public EngineTest {
protected:
    // Runs the batch to its end, noting each staying encoder of slot 0 that did a job.
    bool RunNotingServers() {
        return RunUntil([this] {
            const TNowEncoding& slot = window->Batch.pool().slot(0);
            if (slot.Server.hasJob()) servers.insert(slot.Process.processId());
            return !window->Batch.running();
        });
    }

    std::set<DWORD> servers;
};

TEST_F(ServeTest, FiftyMixedJobsThroughOneStayingEncoderGiveTheMp3sOfOneShotRuns) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    const uint32_t rates[] = {44100, 22050, 48000, 32000, 16000};
    const int bitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    for (int i = 0; i < 50; ++i) {
        const std::string name = "source" + std::to_string(i);
        const std::string wav = temp.path(name + ".wav");
        const uint16_t channels = i % 3 == 0 ? 1 : 2;
        ASSERT_TRUE(audio_files::WriteWav(wav, 0.3 + 0.05 * (i % 7), 220.0 + 20 * i, channels, rates[i % 5],
                                          i % 4 == 3 ? 24 : 16));
        if (i % 5 == 4) {
            // An MP3 source: decoded, its stream piped into the encoder.
            const std::string mp3 = temp.path(name + "-source.mp3");
            ASSERT_EQ(sources::RunAndWait("\"" + kLame + "\" --quiet \"" + wav + "\" \"" + mp3 + "\""), 0);
            DeleteFileW(Widen(wav).c_str());
            w.DropFiles({mp3});
        } else {
            w.DropFiles({wav});
        }
    }
    ASSERT_EQ(w.Queue->count(), 50);
    for (int i = 0; i < 50; ++i) {
        Mp3Group& options = JobOf(i).Mp3;
        options.Bitrate = bitrates[i % 14];
        options.Stereo = i % 4;
        options.VBR = i % 5 == 2 ? 1 + i % 10 : 0;
        options.InfoTag = i % 10 == 2;
        options.CRC = (i & 1) != 0;
        options.Copy = (i & 2) != 0;
        options.Copyright = (i & 4) != 0;
        options.Quality = i % 3 == 0;
        options.Psycho = i % 7 == 0;
        options.Block = i % 6 == 0;
        options.Cutoff = i % 5 == 1;
    }

    const std::string served = temp.path("served") + "\\";
    const std::string oneShot = temp.path("one-shot") + "\\";
    w.OutputFolder->setText(served);
    w.Encode->click();
    ASSERT_TRUE(RunNotingServers());
    ASSERT_TRUE(shown.empty()) << shown.front().text;
    EXPECT_EQ(servers.size(), 1u) << "one staying encoder does every job of the slot";
    EXPECT_FALSE(w.Batch.pool().slot(0).Process.started()) << "it ends with the batch";

    w.Encode->click();  // Reset
    servers.clear();
    w.EncoderPath->setText(OneShotLame(temp));
    w.OutputFolder->setText(oneShot);
    w.Encode->click();
    ASSERT_TRUE(RunNotingServers());
    ASSERT_TRUE(shown.empty()) << shown.front().text;
    EXPECT_TRUE(servers.empty()) << "another LAME is started for each job";

    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(StatusOf(i).rfind("Completed in ", 0), 0u) << i << ": " << StatusOf(i);
        const std::string mp3 = FileNameOf(JobOf(i).Mp3.Path);
        const std::string one = sources::ReadAll(oneShot + mp3);
        EXPECT_GT(one.size(), 1000u) << mp3;
        EXPECT_TRUE(sources::ReadAll(served + mp3) == one) << mp3 << " differs from the one-shot run's";
    }
}

TEST_F(ServeTest, ADamagedSourceAndAnEncoderEndedMidJobFailAloneAndTheSlotsNextJobCompletes) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    Queue("first.wav");
    // The probe takes it; its stream ends at once, and the encoder that reads it gives up.
    sources::WriteBytes(temp.path("broken.flac"), sources::BrokenFlac());
    w.DropFiles({temp.path("broken.flac")});
    Queue("after-broken.wav");
    ASSERT_TRUE(audio_files::WriteWav(temp.path("long.wav"), 120.0, 440));
    w.DropFiles({temp.path("long.wav")});
    Queue("after-ended.wav");
    ASSERT_EQ(w.Queue->count(), 5);

    w.Encode->click();
    DWORD beforeEnd = 0;
    bool ended = false;
    ASSERT_TRUE(RunUntil([&] {
        TNowEncoding& slot = w.Batch.pool().slot(0);
        if (slot.Server.hasJob()) servers.insert(slot.Process.processId());
        // The long job's encoder is ended from outside once it has written some of its MP3.
        if (!ended && slot.FileData == &JobOf(3) && slot.Server.hasJob() && FileSize(slot.OutName) > 10000) {
            beforeEnd = slot.Process.processId();
            ended = TerminateProcess(slot.Process.process(), 1) != 0;
        }
        return !w.Batch.running();
    }));
    ASSERT_TRUE(ended);
    EXPECT_EQ(CountShown("2 jobs failed: their sources could not be decoded."), 1);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(StatusOf(0).rfind("Completed in ", 0), 0u) << StatusOf(0);
    EXPECT_EQ(StatusOf(1), "Failed: source ends early");
    EXPECT_EQ(StatusOf(2).rfind("Completed in ", 0), 0u) << StatusOf(2);
    EXPECT_EQ(StatusOf(3), "Failed: encoder ended");
    EXPECT_FALSE(Exists(temp.path("long.mp3"))) << "a failed job's partial MP3 goes";
    EXPECT_EQ(StatusOf(4).rfind("Completed in ", 0), 0u) << StatusOf(4);
    // LAME gives up on the cut stream with its code -1, which also ends it
    // after an error of its library: it is let go. The encoder ended from
    // outside is replaced too.
    EXPECT_EQ(servers.size(), 3u);
    EXPECT_EQ(servers.count(beforeEnd), 1u);
}

}  // namespace
}  // namespace engine_test
